/*
 * Carries a page's data sets through their life: declared from the table layouts, opened in their
 * folders, checked for unsaved changes, saved and closed. DefineQuery builds the SELECT and
 * records which field reads which column; the Use...Update methods build their writing from that
 * record, so they have to come after it. Edits of such queries are cached and reach the table when
 * SaveChanges applies them through the chosen OnUpdateRecord handler. The methods that replace
 * whole table files close the page first and open it again afterwards.
 */
#include "prep/kit/page.h"

#include <QApplication>
#include <QKeySequence>
#include <algorithm>

#include "common/fieldtext.h"
#include "common/layouts.h"
#include "common/values.h"
#include "prep/kit/actions.h"
#include "prep/kit/dat.h"
#include "prep/kit/datasets.h"
#include "prep/kit/fileops.h"
#include "prep/kit/rebuild.h"
#include "prep/kit/widgets.h"
#include "runtime/data/table.h"
#include "runtime/tables/table.h"
#include "runtime/text/format.h"
#include "runtime/text/strings.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dbcontrols.h"
#include "runtime/ui/dbgrid.h"
#include "runtime/ui/dialogs.h"

namespace prep {

using rt::data::DataSet;
using rt::data::Field;

// The paths are read from Data at each call, so a page follows a changed folder at its next open.
// Data must be set by then.
std::string FolderPath(DataFolder folder) {
  switch (folder) {
    case DataFolder::Database: return Data->DBPath;
    case DataFolder::Dozvil: return Data->DozvilPath;
    case DataFolder::Reference: return Data->NSIPath;
  }
  return {};
}

namespace {

// The folder is set on Query and Table separately, hence the two casts; a data set of another kind
// is left as it is.
void pointAt(DataSet& ds, const std::string& folder) {
  if (auto* q = dynamic_cast<rt::data::Query*>(&ds)) q->SetDatabaseName(folder);
  if (auto* t = dynamic_cast<rt::data::Table*>(&ds)) t->SetDatabaseName(folder);
}

// The file name at the end of a table reference ("DOZVIL\\OBJ.DB").
std::string fileNameOf(const std::string& table) {
  // Either slash ends the folder part, and a name without one is returned whole.
  const auto slash = table.find_last_of("\\/");
  return slash == std::string::npos ? table : table.substr(slash + 1);
}

// A literal of the dialect: text in single quotes, a quote doubled.
std::string literal(const std::string& text) { return "'" + rt::text::replaceAll(text, "'", "''") + "'"; }

// A value as a refused change names it to the user: text in quotes, as
// shown; a number in its general form.
std::string shownValue(const rt::data::Variant& v, bool storedText) {
  // Kinds without a case of their own, dates among them, are shown as a neutral word instead of a
  // value.
  switch (v.kind()) {
    case rt::tables::ValueKind::Null: return "(порожньо)";
    case rt::tables::ValueKind::String: return "'" + (storedText ? TData::DecodeStoredText(v.asString()) : v.asString()) + "'";
    case rt::tables::ValueKind::Float: return rt::text::floatToStr(v.asFloat());
    case rt::tables::ValueKind::Integer: return std::to_string(v.asInteger());
    default: return "(значення)";
  }
}

// "2 рядки", "5 рядків", "21 рядок".
std::string rowsText(int64_t n) {
  // The last two digits are looked at first: 12 lies within 11 to 14 and takes "рядків" although
  // it ends in 2, while 22 goes by its last digit and takes "рядки".
  const int64_t tens = n % 100, ones = n % 10;
  const char* word = (tens >= 11 && tens <= 14) || ones == 0 || ones >= 5 ? "рядків" : ones == 1 ? "рядок" : "рядки";
  return std::to_string(n) + " " + word;
}

// "Update failed", then in Ukrainian which table and row a change or
// delete was written to none or several rows of.
std::string refusedChange(const std::string& table, const std::string& row, int64_t found, rt::data::UpdateKind kind) {
  const bool deleting = kind == rt::data::UpdateKind::Delete;
  std::string text = "Update failed\r\nУ таблиці " + table + " ";
  if (found == 0)
    return text + "немає рядка з ключем " + row + " (його змінено або видалено поза сторінкою): " +
           (deleting ? "рядок не видалено." : "зміну не записано.");
  return text + rowsText(found) + " мають ключ " + row + ": " +
         (deleting ? "рядок не видалено, щоб не видалити їх усі." : "зміну не записано, щоб не змінити їх усі.");
}

}  // namespace

// The order of the calls matters: it is the order of opening and closing, and of saving when no
// save order is set. Only the pointer is kept, so the data set must live as long as the page uses
// it.
void PageForm::AddDataSet(DataSet& dataSet, DataFolder folder) { dataSets_.push_back({&dataSet, folder}); }

namespace {

// The caption of the first data-aware control of one of the names under
// root (its label), else the title of a grid column of one of them.
std::string captionAmong(QWidget* root, const std::function<bool(const std::string&)>& named) {
  std::string title;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (auto* c = dynamic_cast<rt::ui::DataControl*>(w); c && named(c->link().FieldName())) {
      if (std::string label = rt::ui::controlLabel(w); !label.empty()) return label;
    } else if (auto* grid = qobject_cast<rt::ui::DBGrid*>(w); grid && title.empty()) {
      // A grid title is only remembered, because a labelled control found later in the walk still
      // wins over it.
      for (const rt::ui::Column& column : grid->Columns())
        if (named(column.FieldName) && !column.Title.empty()) {
          title = column.Title;
          break;
        }
    }
  }
  return title;
}

}  // namespace

// Looks for a display label on the fields first, then for a caption on the page, and falls back to
// the name itself. If a query reads column CODE as field KOD, a question about CODE also accepts
// what is labelled KOD.
std::string PageForm::FieldCaption(const std::string& name) const {
  // The field names the name stands for: itself, and the fields that read a
  // column of that name.
  std::vector<std::string> names{name};
  for (const auto& q : layoutQueries_)
    for (const auto& [field, column] : q.columns)
      if (rt::text::equalsNoCase(column, name) && !rt::text::equalsNoCase(field, name)) names.push_back(field);
  const auto named = [&](const std::string& field) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return rt::text::equalsNoCase(n, field); });
  };
  for (const auto& r : dataSets_)
    for (int i = 0; i < r.dataSet->FieldCount(); ++i) {
      const Field& f = r.dataSet->Fields(i);
      // A display label equal to the field name counts as none, so the search goes on to the
      // controls.
      if (named(f.FieldName()) && f.DisplayLabel() != f.FieldName()) return f.DisplayLabel();
    }
  const std::string caption = captionAmong(const_cast<PageForm*>(this), named);
  return caption.empty() ? name : caption;
}

// The first visible page gives the final answer, even when that is the bare name, so the active
// window is asked only when no page is visible.
std::string FieldCaption(const std::string& name) {
  // A dialog over the page (the rules editor ...) is where the user typed.
  if (QWidget* modal = QApplication::activeModalWidget(); modal && !qobject_cast<PageForm*>(modal)) {
    const std::string caption =
        captionAmong(modal, [&](const std::string& field) { return rt::text::equalsNoCase(field, name); });
    if (!caption.empty()) return caption;
  }
  for (QWidget* w : QApplication::allWidgets())
    if (auto* page = qobject_cast<PageForm*>(w); page && page->isVisible()) return page->FieldCaption(name);
  if (QWidget* active = QApplication::activeWindow()) {
    const std::string caption =
        captionAmong(active, [&](const std::string& field) { return rt::text::equalsNoCase(field, name); });
    if (!caption.empty()) return caption;
  }
  return name;
}

// Closing first makes each data set take its folder anew. A failure comes as an exception from
// Open with the earlier data sets already open; Attempt closes them when the step runs under it.
bool PageForm::OpenPage() {
  ClosePage();
  for (const auto& r : dataSets_) {
    pointAt(*r.dataSet, FolderPath(r.folder));
    r.dataSet->Open();
  }
  return true;
}

// Nothing is saved or asked here, so a caller that cares about unsaved edits goes through
// AskToSaveOnLeave first.
bool PageForm::ClosePage() {
  for (const auto& r : dataSets_)
    if (r.dataSet->Active()) r.dataSet->Close();
  return true;
}

// An edit can wait in three places: as text in a control that has not reached its field, as cached
// changes, and in the row being edited. A row put into editing but not modified does not count.
bool PageForm::HasPendingEdits() const {
  for (QWidget* w : findChildren<QWidget*>())
    if (auto* c = dynamic_cast<rt::ui::DataControl*>(w); c && c->link().modified) return true;
  for (const auto& r : dataSets_) {
    const DataSet& ds = *r.dataSet;
    if (!ds.Active()) continue;
    if (ds.CachedUpdates() && ds.UpdatesPending()) return true;
    if ((ds.State() == rt::data::DataSetState::Edit || ds.State() == rt::data::DataSetState::Insert) && ds.Modified())
      return true;
  }
  return false;
}

void PageForm::DropPendingEdits() {
  for (const auto& r : dataSets_) {
    DataSet& ds = *r.dataSet;
    if (!ds.Active()) continue;
    // The open row is cancelled before the cached changes are dropped, so that no half-edited row
    // is left over them.
    if (ds.State() == rt::data::DataSetState::Edit || ds.State() == rt::data::DataSetState::Insert) ds.Cancel();
    if (ds.CachedUpdates() && ds.UpdatesPending()) ds.CancelUpdates();
  }
  // A control whose text never reached its field.
  for (QWidget* w : findChildren<QWidget*>())
    if (auto* c = dynamic_cast<rt::ui::DataControl*>(w); c && c->link().modified) {
      // Without clearing the flag HasPendingEdits would go on reporting a change; the refresh then
      // shows the field's value in place of the dropped text.
      c->link().modified = false;
      c->link().refreshControl();
    }
}

// True means that the page may be left.
bool PageForm::AskToSaveOnLeave() {
  // A cell being edited writes its text first, as leaving the grid would.
  for (auto* grid : findChildren<rt::ui::DBGrid*>()) grid->commitEditor();
  if (!HasPendingEdits()) return true;
  const int answer = rt::ui::MessageBox(
      "Зміни на цій сторінці ще не збережено. Зберегти їх?\n\nТак - зберегти зміни,\nНі - відмовитися від змін,\n"
      "Скасувати - залишитися на сторінці",
      "Увага!", rt::ui::MB_YESNOCANCEL);
  if (answer == rt::ui::IDYES) {
    RunAction([this] { SaveChanges(); });
    // The outcome is judged by what is still pending: a save that was refused leaves its edits
    // behind and so keeps the user on the page.
    return !HasPendingEdits();
  }
  // Any answer other than yes or no keeps the user on the page with the edits untouched.
  if (answer != rt::ui::IDNO) return false;
  RunAction([this] { DropPendingEdits(); });
  return true;
}

// Saves the data sets one after another. An error leaves the loop, so the sets after it stay
// unsaved while those before it have already been written.
void PageForm::SaveChanges() {
  // A text a control cannot write was reported when it was refused: the
  // save stops there, before the post would refuse it again.
  if (!rt::ui::commitPendingEdits(this)) throw rt::data::Abort();
  // A save order, when set, is also the complete list: a data set left out of it is not saved
  // here.
  std::vector<DataSet*> order = saveOrder_;
  if (order.empty())
    for (const auto& r : dataSets_) order.push_back(r.dataSet);
  for (DataSet* ds : order) {
    if (!ds->Active()) continue;
    // Without cached updates the rows posted earlier are already in the table, so at most the row
    // in editing remains to be posted.
    if (ds->CachedUpdates())
      ds->ApplyUpdates();
    else if (ds->State() == rt::data::DataSetState::Edit || ds->State() == rt::data::DataSetState::Insert)
      ds->Post();
  }
}

void PageForm::GetText(Field& Sender, std::string& Text, bool DisplayText) {
  TData::FieldGetText(Sender, Text, DisplayText);
}

void PageForm::SetText(Field& Sender, const std::string& Text) { TData::FieldSetText(Sender, Text); }

// Builds the fields and the SELECT from the same list, so that they agree in names and order. With
// table "DOZVIL\\OBJ.DB", alias O and the column "CODE AS KOD", the statement selects O.CODE AS
// KOD, and the field KOD takes its type and size from the layout's CODE. The layout is found by
// the file name alone, while the statement keeps the folder part.
void PageForm::DefineQuery(rt::data::Query& query, const char* name, const std::string& table, const QueryParts& parts) {
  const common::Layout& layout = common::GetLayout(fileNameOf(table));
  query.Name = name;
  query.SetCachedUpdates(true);
  // A joined field takes the name the statement gives its column.
  const auto joinedName = [](const JoinedField& j) {
    // "I.INAME AS I1" gives I1 and "I.INAME" gives INAME. The " AS " is matched exactly, in
    // capitals with a space on each side.
    const auto as = j.column.find(" AS ");
    const std::string column = as == std::string::npos ? j.column : j.column.substr(as + 4);
    const auto dot = column.find_last_of('.');
    return dot == std::string::npos ? column : column.substr(dot + 1);
  };
  // The fields in order: the table's own (field, column) and, where the
  // columns name one, a joined field; the other joined fields at the end.
  struct Item {
    std::string field, column;
    const JoinedField* joined = nullptr;
  };
  std::vector<Item> items;
  std::vector<bool> placed(parts.joined.size(), false);
  // Without a column list the whole layout is read, less the excepted fields; with a list the
  // exceptions play no part.
  if (parts.columns.empty())
    for (const auto& f : layout.fields)
      if (std::none_of(parts.except.begin(), parts.except.end(),
                       [&](const std::string& e) { return rt::text::equalsNoCase(e, f.name); }))
        items.push_back({f.name, f.name});
  for (const auto& c : parts.columns) {
    bool joined = false;
    // A listed name that a joined field answers to puts that field at this place. Each joined
    // field is used once, so a second mention of the name is taken as a column of the table
    // itself.
    for (std::size_t j = 0; j < parts.joined.size() && !joined; ++j)
      if (!placed[j] && rt::text::equalsNoCase(joinedName(parts.joined[j]), c)) {
        items.push_back({c, c, &parts.joined[j]});
        placed[j] = joined = true;
      }
    if (joined) continue;
    const auto as = c.find(" AS ");
    if (as == std::string::npos)
      items.push_back({c, c});
    else
      items.push_back({c.substr(as + 4), c.substr(0, as)});
  }
  for (std::size_t j = 0; j < parts.joined.size(); ++j)
    if (!placed[j]) items.push_back({joinedName(parts.joined[j]), {}, &parts.joined[j]});

  LayoutQuery info{&query, table, {}};
  const std::string qualifier = parts.alias.empty() ? std::string() : parts.alias + ".";
  std::string select;
  for (const Item& item : items) {
    select += select.empty() ? "" : ", ";
    if (item.joined) {
      // Joined fields are not entered in info.columns, which keeps them out of everything the
      // Use...Update methods write to the table.
      const JoinedField& j = *item.joined;
      Field& made = query.AddField(joinedName(j), j.type, j.type == rt::data::FieldType::String ? j.size : 0);
      if (j.stored) BindStoredText(made);
      select += j.column;
      continue;
    }
    const common::LayoutField* f = layout.field(item.column);
    // A column unknown to the layout is refused here, while the page is being declared, rather
    // than when the query is opened.
    if (!f) throw common::LayoutError(std::string(name) + ": no field " + item.column + " in " + layout.name);
    select += qualifier + (item.field == item.column ? item.column : item.column + " AS " + item.field);
    addLayoutField(query, layout, *f, item.field);
    info.columns.emplace_back(item.field, item.column);
  }
  query.SQL.SetText("SELECT " + select + "\nFROM \"" + table + "\"" + (parts.alias.empty() ? "" : " " + parts.alias) +
                    (parts.joins.empty() ? "" : "\n" + parts.joins) + (parts.where.empty() ? "" : "\nWHERE " + parts.where) +
                    (parts.orderBy.empty() ? "" : "\nORDER BY " + parts.orderBy));
  layoutQueries_.push_back(std::move(info));
  AddDataSet(query, parts.folder);
}

// Whether the text is stored encoded is asked by the layout's column name, not by the name given
// to the field, so a renamed column keeps its text handlers.
Field& PageForm::addLayoutField(DataSet& dataSet, const common::Layout& layout, const common::LayoutField& field,
                                const std::string& name) {
  Field& made = dataSet.AddField(name, rt::data::fieldTypeOf(field.type),
                                 field.type == rt::tables::FieldType::String ? field.size : 0);
  if (layout.stored(field.name)) BindStoredText(made);
  return made;
}

void PageForm::BindStoredText(Field& field) {
  field.OnGetText = [this](Field& s, std::string& t, bool d) { GetText(s, t, d); };
  field.OnSetText = [this](Field& s, const std::string& t) { SetText(s, t); };
}

// Adds only the field: the statement is not changed and the column is not recorded, so the
// caller's SQL must deliver it and the Use...Update methods do not write it. The table name goes
// to GetLayout as given, without the folder being cut off as DefineQuery does.
Field& PageForm::AddLayoutField(rt::data::Query& query, const std::string& table, const std::string& column,
                                const std::string& field) {
  const common::Layout& layout = common::GetLayout(table);
  const common::LayoutField* f = layout.field(column);
  if (!f) throw common::LayoutError(query.Name + ": no field " + column + " in " + layout.name);
  return addLayoutField(query, layout, *f, field.empty() ? column : field);
}

// The table is opened under the layout's own name, whatever spelling the caller used.
void PageForm::DefineTable(rt::data::Table& table, const char* name, const std::string& fileName, DataFolder folder) {
  const common::Layout& layout = common::GetLayout(fileName);
  table.Name = name;
  table.SetTableName(layout.name);
  for (const auto& f : layout.fields) addLayoutField(table, layout, f, f.name);
  AddDataSet(table, folder);
}

// A registered data set is pointed at its folder again before it opens; one that was never added
// opens wherever it already points.
void PageForm::OpenDataSet(DataSet& dataSet) {
  for (const auto& r : dataSets_)
    if (r.dataSet == &dataSet) pointAt(dataSet, FolderPath(r.folder));
  dataSet.Open();
}

// Queries are told apart by address, so one is found only if it went through DefineQuery and is
// still the same object.
const PageForm::LayoutQuery& PageForm::layoutQuery(const rt::data::Query& query) const {
  for (const auto& q : layoutQueries_)
    if (q.query == &query) return q;
  throw rt::data::DatabaseError(query.Name + ": not a query of a declared table");
}

// For a table meant to hold a single row: the UPDATE has no WHERE and would set every row to the
// same values. A column CODE read as the field KOD is written as CODE = :KOD, and RunStatement
// fills the parameter from the field of that name.
void PageForm::UseOneRowUpdate(rt::data::Query& query) {
  const LayoutQuery& info = layoutQuery(query);
  std::string set;
  for (const auto& [field, column] : info.columns) set += (set.empty() ? "" : ", ") + column + " = :" + field;
  std::string columns, values;
  for (const auto& [field, column] : info.columns) {
    columns += (columns.empty() ? "" : ", ") + column;
    values += (values.empty() ? ":" : ", :") + field;
  }
  const std::string update = "UPDATE \"" + info.table + "\" SET " + set;
  const std::string insert = "INSERT INTO \"" + info.table + "\" (" + columns + ")\nVALUES (" + values + ")";
  // An edit of a table that has lost its row (an empty query's edit is an
  // insert) writes that row, so the edit is never dropped.
  query.OnUpdateRecord = [update, insert](DataSet& ds, rt::data::UpdateKind kind, rt::data::UpdateAction& action) {
    if (kind != rt::data::UpdateKind::Delete && RunStatement(update, ds) == 0) RunStatement(insert, ds);
    action = rt::data::UpdateAction::Applied;
  };
}

// Writes single rows found by their key as it was read. With keys GRP and NUM and the constant GRP
// = 1, the condition is GRP = '1' AND NUM = :OLD_NUM. A constant column is left out of the SET
// list, and a new row receives the constant. Using the old value lets the key itself be edited,
// because the row is still found under its former key.
void PageForm::UseKeyedUpdate(rt::data::Query& query, rt::data::UpdateSQL& update, const std::vector<std::string>& keys,
                              const std::vector<std::pair<std::string, std::string>>& constants) {
  const LayoutQuery& info = layoutQuery(query);
  auto constant = [&](const std::string& column) -> const std::string* {
    for (const auto& [c, v] : constants)
      if (rt::text::equalsNoCase(c, column)) return &v;
    return nullptr;
  };
  // Parameters are named after fields, not columns: the key CODE read as KOD becomes :OLD_KOD. A
  // key that is neither read nor constant fails here, at set-up, not at the first save.
  auto fieldOf = [&](const std::string& column) {
    for (const auto& [field, c] : info.columns)
      if (rt::text::equalsNoCase(c, column)) return field;
    throw rt::data::DatabaseError(query.Name + ": the key field " + column + " is not read");
  };
  std::string columns, values, set, where;
  for (const auto& [field, column] : info.columns) {
    if (constant(column)) continue;
    columns += (columns.empty() ? "" : ", ") + column;
    values += (values.empty() ? ":" : ", :") + field;
    set += (set.empty() ? "" : ", ") + column + " = :" + field;
  }
  // The comma is added without a test, so at least one column that is not constant must come
  // before these.
  for (const auto& [column, value] : constants) {
    columns += ", " + column;
    values += ", " + literal(value);
  }
  // A key given a constant is that constant in every row the statements
  // touch (a new row of the query holds no value of it).
  for (const auto& k : keys)
    where += (where.empty() ? "" : " AND ") + k + " = " + (constant(k) ? literal(*constant(k)) : ":OLD_" + fieldOf(k));
  const std::string table = "\"" + info.table + "\"";
  update.InsertSQL.SetText("INSERT INTO " + table + " (" + columns + ")\nVALUES (" + values + ")");
  update.ModifySQL.SetText("UPDATE " + table + " SET " + set + "\nWHERE " + where);
  update.DeleteSQL.SetText("DELETE FROM " + table + " WHERE " + where);
  query.SetUpdateObject(&update);
  // A change or delete is written only where its old key names exactly one
  // row: rows that share a key (a table written by another program) are
  // never changed together by a save that then fails, and the box says
  // which table and key.
  const std::string count = "SELECT COUNT(*) FROM " + table + " WHERE " + where;
  const common::Layout& layout = common::GetLayout(fileNameOf(info.table));
  std::vector<std::pair<std::string, std::string>> keyed;  // field (empty: a constant), column
  for (const auto& k : keys) keyed.emplace_back(constant(k) ? std::string() : fieldOf(k), k);
  // The update object and the layout are held by reference and must outlive the query's use of
  // this handler; the other values are copied into it.
  query.OnUpdateRecord = [&update, count, keyed, constants, &layout, name = info.table](
                             DataSet& ds, rt::data::UpdateKind kind, rt::data::UpdateAction& action) {
    // A new row has no old key to look for, so an insert skips the count.
    if (kind != rt::data::UpdateKind::Insert) {
      // The count uses the very condition of the UPDATE and DELETE, so it finds the rows they
      // would touch: 0 when the row was changed or removed elsewhere, 2 or more when a key is
      // shared.
      const int64_t found = CountRows(count, ds);
      if (found != 1) {
        std::string row;
        for (const auto& [field, column] : keyed) {
          std::string value;
          if (field.empty()) {
            for (const auto& [c, v] : constants)
              if (rt::text::equalsNoCase(c, column)) value = literal(v);
          } else {
            value = shownValue(ds.FieldByName(field).OldValue(), layout.stored(column));
          }
          row += (row.empty() ? "" : ", ") + column + " = " + value;
        }
        throw rt::data::DatabaseError(refusedChange(name, row, found, kind));
      }
    }
    update.Apply(kind);
    action = rt::data::UpdateAction::Applied;
  };
}

// For a table whose rows have no key to go by: the row is found by comparing all the columns the
// query reads with their values as read. It works on the table file directly instead of through
// SQL, and so can change one row even where several are identical, the first one found. The update
// object is taken off, as the handler does the writing itself.
void PageForm::UseWholeRowUpdate(rt::data::Query& query) {
  const LayoutQuery& info = layoutQuery(query);
  const common::Layout& layout = common::GetLayout(fileNameOf(info.table));
  query.SetUpdateObject(nullptr);
  query.OnUpdateRecord = [columns = info.columns, name = info.table, &layout](
                             DataSet& ds, rt::data::UpdateKind kind, rt::data::UpdateAction& action) {
    auto file = rt::tables::Table::open(RealPath(ds.DatabaseFolder() + "\\" + name), rt::tables::OpenMode::ReadWrite);
    std::vector<std::size_t> at;  // the file's field of each column
    for (const auto& [field, column] : columns) {
      // The file's fields may stand in another order than the query's columns, so each column's
      // position is looked up by name in the file that was just opened.
      const int i = file->fieldIndex(column);
      if (i < 0) throw rt::data::DatabaseError(name + ": no field " + column);
      at.push_back(static_cast<std::size_t>(i));
    }
    // A value as the file's field holds it.
    const auto stored = [&](std::size_t c) {
      return common::ConvertForField(ds.FieldByName(columns[c].first).Value(), file->fields()[at[c]].type);
    };
    if (kind == rt::data::UpdateKind::Insert) {
      // The record has a place for each field of the file; those the query does not read keep the
      // value a new record starts with.
      rt::tables::Record r(file->fields().size());
      for (std::size_t c = 0; c < columns.size(); ++c) r[at[c]] = stored(c);
      file->append(r);
      action = rt::data::UpdateAction::Applied;
      return;
    }
    std::vector<rt::data::Variant> old;
    for (const auto& [field, column] : columns) old.push_back(ds.FieldByName(field).OldValue());
    int64_t found = -1;
    rt::tables::Record row;
    file->scan([&](int64_t i, const rt::tables::Record& r) {
      // An empty value matches only an empty one, and two filled values are compared by
      // SameKeyValue. The first difference returns true, which moves on to the next row; false
      // after a full match ends the scan.
      for (std::size_t c = 0; c < columns.size(); ++c)
        if (r[at[c]].isNull() ? !old[c].isNull() : old[c].isNull() || !common::SameKeyValue(r[at[c]], old[c]))
          return true;
      found = i;
      row = r;
      return false;
    });
    if (found < 0) {
      std::string shown;
      // The message names only the columns that held a value, since the whole row serves as its
      // key here.
      for (std::size_t c = 0; c < columns.size(); ++c)
        if (!old[c].isNull())
          shown += (shown.empty() ? "" : ", ") + columns[c].second + " = " + shownValue(old[c], layout.stored(columns[c].second));
      throw rt::data::DatabaseError(refusedChange(name, shown, 0, kind));
    }
    if (kind == rt::data::UpdateKind::Delete) {
      file->removeRow(found);
    } else {
      // The new values go over a copy of the row as found, so fields the query does not read keep
      // their contents.
      for (std::size_t c = 0; c < columns.size(); ++c) row[at[c]] = stored(c);
      file->update(found, row);
    }
    action = rt::data::UpdateAction::Applied;
  };
}

// The shortcut clicks the button instead of saving directly, so both go the same way, and a
// disabled button makes the shortcut do nothing too.
void PageForm::BindSave(QAbstractButton* button) {
  OnClick(button, [this] { SaveChanges(); });
  // Anywhere in the window while the page is shown: the contents list, a
  // button or the page's own background may have the focus.
  rt::ui::bindKey(this, QKeySequence(Qt::CTRL | Qt::Key_S), [button] { button->click(); }, true);
}

// The caller receives the panel through body and its layout as the result; the panel belongs to
// the page and the layout to the panel.
QVBoxLayout* PageForm::MakeBody(QWidget*& body) {
  body = new QWidget(this);
  body->setObjectName("PanelBody");
  client()->add(body, rt::ui::Align::Client);
  return new QVBoxLayout(body);
}

// The stretch separates the two groups, so the right-hand widgets and the save button, always
// last, stay at the far edge.
QPushButton* PageForm::AddSaveRow(QBoxLayout* layout, QWidget* parent, std::initializer_list<QWidget*> left,
                                  std::initializer_list<QWidget*> right) {
  QPushButton* save = MakeButton(parent, "BitBtnApply", "Зберегти");
  BindSave(save);
  auto* row = new QHBoxLayout();
  for (QWidget* w : left) row->addWidget(w);
  row->addStretch(1);
  for (QWidget* w : right) row->addWidget(w);
  row->addWidget(save);
  layout->addLayout(row);
  return save;
}

// Abort passes without a box, because whoever raised it has already told the user or chose not to.
// After any caught failure the page is closed, so no half-opened set of tables stays behind a
// false result.
bool PageForm::Attempt(const std::string& caption, const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (const rt::data::Abort&) {
  } catch (const std::exception& e) {
    ErrorBox(e, caption);
  }
  ClosePage();
  return false;
}

// Unlike Attempt it catches everything that is thrown and shows nothing, so the false result is
// the caller's only sign of failure.
bool PageForm::AttemptQuietly(const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (...) {
    ClosePage();
    return false;
  }
}

// Takes the tables one at a time: save the rows if asked, close the page, set the old file aside,
// build, merge the saved rows back, drop the old file. The build step runs once for every table
// listed, with BuildTables used when none is given. The page is reopened at the end, or before the
// error leaves this method.
void PageForm::RebuildTables(const std::vector<std::string>& tables, bool keepData, const std::function<bool()>& build) {
  for (const auto& name : tables) {
    const common::Layout& layout = common::GetLayout(name);
    // Checked before this table is touched: without merge keys the saved rows could not be matched
    // to the new ones.
    if (keepData && !layout.mergeDeclared)
      throw common::LayoutError(layout.source + ": " + layout.name + " declares no merge keys");
    rt::data::Table table;
    table.SetDatabaseName(Data->DozvilPath);
    table.SetTableName(layout.name);
    // BuildTables may rebuild other tables through the data module's copy:
    // the rows saved here wait apart until they come back.
    rt::data::ClientDataSet saved;
    // A missing table has no rows to keep; the build makes it.
    if (keepData && FileExists(Data->DozvilPath + "\\" + layout.name)) SaveRows(table, saved);
    // The page has to let go of the table before its file is moved; the rows were read just above,
    // while the old file was still in place.
    ClosePage();
    // The old table waits beside until the new one holds its rows; a build
    // or merge that fails puts it back, and the page opens on it again.
    TableSetAside aside(Data->DozvilPath, layout.name);
    bool built = false;
    try {
      built = build ? build() : BuildTables();
      if (built && keepData) MergeRows(saved, table, MergeKeysOf(layout));
    } catch (...) {
      // The old table goes back first, because OpenPage would otherwise open the page on the
      // failed build.
      aside.PutBack();
      OpenPage();
      throw;
    }
    if (!built) {  // reported by the build
      aside.PutBack();
      OpenPage();
      // Abort stops the rebuild without a second message. The tables that came earlier in the list
      // stay rebuilt.
      throw rt::data::Abort();
    }
    // Reached only when the build and the merge have both succeeded; until then the old table is
    // the way back.
    aside.Drop();
  }
  OpenPage();
}

// The source is looked for in the DOZVIL folder of the other object. The check comes before
// ClosePage, so a missing table leaves the page open as it was.
void PageForm::CopyTableFromObject(const std::string& folder, const std::string& table) {
  const std::string source = folder + "\\DOZVIL\\" + table;
  if (!FileExists(source)) {
    rt::ui::MessageBox("Таблиця не знайдена", "Помилка", rt::ui::MB_OK);
    return;
  }
  ClosePage();
  // The argument is evaluated first, so the source rows have all been read before the page's own
  // table is replaced.
  ReplaceRows(Data->DozvilPath + "\\" + table, ReadRows(RealPath(source)));
  OpenPage();
}

}  // namespace prep
