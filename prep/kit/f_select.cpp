/*
 * Lets the user pick a row of a lookup query in a modal dialog and gives grids a type-ahead
 * search. PickFromList opens the query, moves it to the current value, shows the shared dialog and
 * leaves the query open when a row was chosen. The grid shown is the dialog's own or one borrowed
 * from a page, which changes its parent for the call and is handed back by a guard object. Both
 * use the same double-click and key handlers.
 */
#include "prep/kit/f_select.h"

#include "runtime/data/textfmt.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"

namespace prep {

TFormSelect* FormSelect = nullptr;

using rt::ui::qs;

void GridSearch::KeyPress(rt::ui::DBGrid& grid, rt::ui::Form& form, const QString& key) {
  if (key == QStringLiteral("\r") || key == QStringLiteral("\n")) {
    form.SetModalResult(rt::ui::mrOk);
    return;
  }
  if (key == QStringLiteral("\x1b")) return;
  // Text typed for one column means nothing in another, so a change of column starts a new search.
  if (grid.SelectedIndex() != Column) Text.clear();
  Column = grid.SelectedIndex();
  if (key == QStringLiteral("\b")) {
    // The cut is made on the QString, so that a letter of several bytes goes as a whole.
    if (!Text.empty()) Text = rt::ui::us(rt::ui::qs(Text).chopped(1));
  } else {
    Text += rt::ui::us(key);
  }
  if (Text.empty()) return;
  rt::data::DataSet* ds = grid.DataSet();
  rt::data::Field* field = grid.SelectedField();
  if (!ds || !ds->Active() || !field) return;
  const std::string wanted = rt::data::fmt::upperCase(Text);
  // The place is kept before the scan moves off it, for the case of no match.
  const rt::data::Bookmark at = ds->GetBookmark();
  ds->DisableControls();
  try {
    ds->First();
    while (!ds->Eof() && rt::data::fmt::upperCase(field->AsString()).rfind(wanted, 0) != 0) ds->Next();
    if (ds->Eof()) {
      ds->GotoBookmark(at);
      // With "ab" typed and no value starting so, the text returns to "a" and the next letter
      // extends that.
      Text = rt::ui::us(rt::ui::qs(Text).chopped(1));
    }
  } catch (...) {
    // The controls must be enabled again on an error too, or the grid would stay frozen.
    ds->EnableControls();
    grid.SetSelectedIndex(Column);
    throw;
  }
  ds->EnableControls();
  // The grid re-reads its rows here; the search stays in its column.
  grid.SetSelectedIndex(Column);
}

TFormSelect::TFormSelect() : Form("FormSelect") {
  SetCaption("Виберіть зі списку");
  SetBorderStyle(rt::ui::BorderStyle::ToolWindow);
  SetPosition(rt::ui::FormPosition::ScreenCenter);
  SetClientSize(420, 360);
  // The caption-less button in the top-left corner: Escape answers 2.
  ButtonCancel = rt::ui::make<QPushButton>(this, "ButtonCancel");
  ButtonCancel->setGeometry(0, 0, 12, 18);
  ButtonCancel->setFocusPolicy(Qt::NoFocus);
  SetCancelButton(ButtonCancel);
  SetButtonModalResult(ButtonCancel, rt::ui::mrCancel);
  DBGridSelect = new rt::ui::DBGrid(this, "DBGridSelect");
  DBGridSelect->SetOptions(rt::ui::dgTitles | rt::ui::dgIndicator | rt::ui::dgColLines | rt::ui::dgRowLines);
  DBGridSelect->ReadOnly = true;
  DBGridSelect->addColumn("CODE", "Код", 80);
  DBGridSelect->addColumn("NAME", "Назва", 300);
  DBGridSelect->OnDblClick = [this](rt::ui::DBGrid& g) { DBGridSelectDblClick(g); };
  DBGridSelect->OnKeyPress = [this](rt::ui::DBGrid& g, QString& k) { DBGridSelectKeyPress(g, k); };
  client()->add(DBGridSelect, rt::ui::Align::Client);
}

void TFormSelect::SetDataSource(rt::data::DataSource* source) { DBGridSelect->SetDataSource(source); }

// The parent is remembered before setParent replaces it. The grid's own double-click and key
// handlers are overwritten, and DetachGrid clears them, so a page that needs its own must set them
// again.
void TFormSelect::AttachGrid(rt::ui::DBGrid* grid) {
  DBGridSelect->hide();
  owners_[grid] = grid->parentWidget();
  grid->setParent(this);
  client()->add(grid, rt::ui::Align::Client);
  grid->OnDblClick = [this](rt::ui::DBGrid& g) { DBGridSelectDblClick(g); };
  grid->OnKeyPress = [this](rt::ui::DBGrid& g, QString& k) { DBGridSelectKeyPress(g, k); };
  grid->show();
}

// The grid goes back hidden, so its page has to show it when needed.
void TFormSelect::DetachGrid(rt::ui::DBGrid* grid) {
  QWidget* owner = nullptr;
  if (auto it = owners_.find(grid); it != owners_.end()) {
    owner = it->second;
    owners_.erase(it);
  }
  grid->hide();
  grid->OnDblClick = nullptr;
  grid->OnKeyPress = nullptr;
  grid->setParent(owner);
  grid->resize(grid->width(), 50);
  DBGridSelect->show();
}

void TFormSelect::DBGridSelectDblClick(rt::ui::DBGrid&) { SetModalResult(rt::ui::mrOk); }

void TFormSelect::DBGridSelectKeyPress(rt::ui::DBGrid& grid, QString& key) { Search.KeyPress(grid, *this, key); }

bool PickFromList(rt::data::Query& lookup, const std::string& folder, const std::string& keyFields,
                  const std::vector<rt::data::Variant>& values, rt::data::DataSource* source, rt::ui::DBGrid* lent) {
  if (!FormSelect) return false;
  if (lookup.Active()) lookup.Close();
  lookup.SetDatabaseName(folder);
  // The guard stands before the query is opened, so its destructor returns the grid or unbinds the
  // source on every way out, an error in Open included.
  struct Lent {
    rt::ui::DBGrid* grid;
    rt::data::DataSource* source;
    ~Lent() {
      if (grid)
        FormSelect->DetachGrid(grid);
      else
        FormSelect->SetDataSource(nullptr);
    }
  } lend{lent, source};
  if (lent)
    FormSelect->AttachGrid(lent);
  else
    FormSelect->SetDataSource(source);
  lookup.Open();
  // An error in the look costs no more than the starting position, so the dialog is shown all the
  // same.
  try {
    lookup.Locate(keyFields, values);
  } catch (...) {
  }
  if (FormSelect->ShowModal() == rt::ui::mrOk) return true;
  lookup.Close();
  return false;
}

}  // namespace prep
