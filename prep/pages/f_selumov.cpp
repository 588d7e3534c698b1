/*
 * Shows the rows of a borrowed data set in a read-only grid, with the decoded text of the current
 * row beside it. The caller attaches a source, shows the dialog, and reads the two radio groups
 * and the grid's selection. While attached, the source's open, close, refresh and scroll events
 * drive the text box, so the source must outlive the attachment or be detached first.
 */
#include "prep/pages/f_selumov.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "prep/kit/dat.h"
#include "runtime/ui/dialogs.h"

namespace prep {

TFormSelUmov* FormSelUmov = nullptr;

using rt::ui::qs;

TFormSelUmov::TFormSelUmov() : Form("FormSelUmov") {
  SetCaption("Перенести умови?");
  SetBorderStyle(rt::ui::BorderStyle::Dialog);
  SetPosition(rt::ui::FormPosition::ScreenCenter);
  SetClientSize(640, 520);

  auto* body = new QWidget(this);
  body->setObjectName("PanelBody");
  client()->add(body, rt::ui::Align::Client);
  auto* v = new QVBoxLayout(body);
  auto* columns = new QHBoxLayout();
  auto* left = new QVBoxLayout();
  left->addWidget(rt::ui::makeLabel(body, "Label1", "Код підпункту"));
  DBGrid = new rt::ui::DBGrid(body, "DBGrid");
  DBGrid->SetOptions(rt::ui::dgTitles | rt::ui::dgIndicator | rt::ui::dgColLines | rt::ui::dgRowLines |
                     rt::ui::dgRowSelect | rt::ui::dgAlwaysShowSelection | rt::ui::dgMultiSelect);
  DBGrid->ReadOnly = true;
  const std::pair<const char*, const char*> kColumns[] = {{"Code1", "1"}, {"Code2", "2"}, {"Code3", "3"}, {"Code4", "а"}};
  for (const auto& [field, title] : kColumns) DBGrid->addColumn(field, title, 36).Alignment = rt::ui::ColumnAlign::Center;
  DBGrid->columnsChanged();
  DBGrid->SetDataSource(&DataSourceUmDozVik);
  DBGrid->setFixedWidth(190);
  left->addWidget(DBGrid, 1);
  columns->addLayout(left);
  auto* right = new QVBoxLayout();
  right->addWidget(rt::ui::makeLabel(body, "Label2", "Текст підпункту"));
  Memo1 = rt::ui::make<QPlainTextEdit>(body, "Memo1");
  Memo1->setReadOnly(true);
  right->addWidget(Memo1, 1);
  columns->addLayout(right, 1);
  v->addLayout(columns, 1);
  v->addWidget(rt::ui::makeLabel(body, "Label3", "Для виділення кількох пунктів утримуйте клавішу CTRL"));

  auto* groups = new QHBoxLayout();
  GroupSelect = new rt::ui::RadioGroup(body, "GroupSelect");
  GroupSelect->SetItems({"всі пункти", "лише виділені", "крім виділених"});
  // The item positions must match the enum values, since the choice is read as an index: here 0 is
  // SelectAll.
  GroupSelect->SetItemIndex(SelectAll);
  GroupReplace = new rt::ui::RadioGroup(body, "GroupReplace");
  GroupReplace->SetItems({"існуючі пункти замінити на нові", "існуючі пункти не замінювати", "очистити всі існуючі пункти"});
  // The preset is index 2, ClearExisting, so pressing OK without touching the choices asks for all
  // items and for the present ones to be cleared.
  GroupReplace->SetItemIndex(ClearExisting);
  groups->addWidget(GroupSelect);
  groups->addWidget(GroupReplace, 1);
  v->addLayout(groups);

  auto* buttons = new QHBoxLayout();
  ButtonOk = rt::ui::make<QPushButton>(body, "ButtonOk", qs("Перенести"));
  ButtonOk->setDefault(true);
  SetButtonModalResult(ButtonOk, rt::ui::mrOk);
  ButtonCancel = rt::ui::make<QPushButton>(body, "ButtonCancel", qs("Відміна"));
  SetCancelButton(ButtonCancel);
  SetButtonModalResult(ButtonCancel, rt::ui::mrCancel);
  buttons->addStretch(1);
  buttons->addWidget(ButtonOk);
  buttons->addWidget(ButtonCancel);
  v->addLayout(buttons);
  // Stays disabled until an open source is found, either by FormShow or by QueryAfterOpen.
  Memo1->setEnabled(false);
}

// The handlers set on the source capture this dialog, so they have to be removed before it is
// gone.
TFormSelUmov::~TFormSelUmov() { DetachSource(); }

void TFormSelUmov::AttachSource(rt::data::DataSet& source) {
  source_ = &source;
  DataSourceUmDozVik.SetDataSet(&source);
  // Marks made on the rows of a former source mean nothing for the new one.
  DBGrid->clearSelectedRows();
  source.AfterOpen = [this](rt::data::DataSet&) { QueryAfterOpen(); };
  source.AfterClose = [this](rt::data::DataSet&) { QueryAfterClose(); };
  source.AfterRefresh = [this](rt::data::DataSet&) { QueryAfterRefresh(); };
  source.AfterScroll = [this](rt::data::DataSet&) { QueryAfterScroll(); };
}

void TFormSelUmov::DetachSource() {
  DataSourceUmDozVik.SetDataSet(nullptr);
  // Makes a second call harmless, for example the destructor's after an explicit detach.
  if (!source_) return;
  source_->AfterOpen = nullptr;
  source_->AfterClose = nullptr;
  source_->AfterRefresh = nullptr;
  source_->AfterScroll = nullptr;
  source_ = nullptr;
}

void TFormSelUmov::fillMemo() {
  if (!source_ || !source_->Active()) return;
  // TextMemo holds the text in its stored form, so it is decoded before display.
  Memo1->setPlainText(qs(TData::DecodeStoredText(source_->FieldByName("TextMemo").AsString())));
}

// A source opened before it was attached sends no open event to the dialog, so the box is enabled
// and filled here as well.
void TFormSelUmov::FormShow() {
  if (!source_ || !source_->Active()) return;
  Memo1->setEnabled(true);
  fillMemo();
}

void TFormSelUmov::QueryAfterOpen() {
  Memo1->setEnabled(true);
  fillMemo();
}

void TFormSelUmov::QueryAfterScroll() { fillMemo(); }
void TFormSelUmov::QueryAfterRefresh() { fillMemo(); }

// The text is cleared by hand because the box is not bound to the source and would keep the last
// item's text.
void TFormSelUmov::QueryAfterClose() {
  Memo1->clear();
  Memo1->setEnabled(false);
}

}  // namespace prep
