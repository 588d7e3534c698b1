/*
 * Builds a two-tab settings dialog and moves its values between the controls, the shared Data
 * module and two INI files. FormShow reads the files into Data and the controls, so entries
 * abandoned with the cancel button are replaced when it next runs. Saving goes the other way:
 * ButtonSaveClick checks the range edits, sets the modal result, and then SaveSettings and
 * SaveObjectClass write through Data. The object class belongs to the open database's folder,
 * while the range bounds are kept in the program folder.
 */
#include "prep/shell/f_settings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <stdexcept>

#include "prep/kit/application.h"
#include "prep/kit/dat.h"
#include "prep/shell/f_main.h"
#include "prep/kit/inifiles.h"
#include "runtime/paths/paths.h"
#include "runtime/text/format.h"
#include "runtime/ui/dialogs.h"

namespace prep {

using namespace rt::ui;

TFormSettings* FormSettings = nullptr;

namespace {

// One block of 30 edits: five from/to rows at the left, the include and
// exclude codes in a grid at the right.
QGroupBox* makeBlock(QWidget* parent, const char* name, const char* title, const char* prefix,
                     std::array<QLineEdit*, 30>& edits) {
  auto* box = make<QGroupBox>(parent, name, qs(title));
  auto* row = new QHBoxLayout(box);
  for (int i = 0; i < 30; ++i) {
    // The index ties four things together: edit EditUsual26, for example, is EditUsual[26], is
    // held in Data->Usual[26] and is stored under the key Usual26.
    std::string editName = std::string(prefix) + std::to_string(i);
    edits[i] = make<QLineEdit>(box, editName.c_str());
    edits[i]->setObjectName(QString::fromStdString(editName));
    edits[i]->setMaximumWidth(56);
  }
  auto* left = new QGridLayout();
  // Positions on screen do not follow the index. The last two range rows use 26 to 29 because 6 to
  // 25 hold the codes, so the fourth row shows edits 26 and 27.
  const int pairs[5][2] = {{0, 1}, {2, 3}, {4, 5}, {26, 27}, {28, 29}};
  for (int r = 0; r < 5; ++r) {
    left->addWidget(new QLabel(qs("від"), box), r, 0);
    left->addWidget(edits[pairs[r][0]], r, 1);
    left->addWidget(new QLabel(qs("до"), box), r, 2);
    left->addWidget(edits[pairs[r][1]], r, 3);
  }
  row->addLayout(left);
  row->addSpacing(24);
  auto* right = new QGridLayout();
  // Rows 0 and 1 hold the include codes, rows 2 and 3 the exclude codes; edit 14 thus ends the
  // first row and edit 20 the third. Together with pairs, this table places each index from 0 to
  // 29 exactly once. An index left out would still be created, loaded and saved, but would have no
  // place in the layout.
  const int grid[4][5] = {{6, 7, 8, 9, 14}, {15, 16, 17, 18, 19}, {10, 11, 12, 13, 20}, {21, 22, 23, 24, 25}};
  right->addWidget(new QLabel(qs("включ."), box), 0, 0);
  right->addWidget(new QLabel(qs("виключ."), box), 2, 0);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 5; ++c) right->addWidget(edits[grid[r][c]], r, c + 1);
  row->addLayout(right);
  row->addStretch(1);
  return box;
}

// Uses the same parser as the check in ButtonSaveClick, so a text accepted there does not throw
// here. The exception matters to callers that run SaveSettings without that check.
int toInteger(const QLineEdit* edit) {
  std::string text = us(edit->text());
  auto v = rt::text::tryStrToInt(text);
  if (!v) throw std::runtime_error("'" + text + "' не є правильним цілим числом");
  return *v;
}

}  // namespace

TFormSettings::TFormSettings() : Form("FormSettings") {
  SetCaption("Налаштування");
  SetBorderStyle(BorderStyle::Dialog);
  SetPosition(FormPosition::ScreenCenter);

  PageControlSet = make<QTabWidget>(this, "PageControlSet");
  client()->add(PageControlSet, Align::Client);
  TabObjHazClass = make<QWidget>(PageControlSet, "TabObjHazClass");
  PageControlSet->addTab(TabObjHazClass, qs("Клас об'єкта"));
  auto* objLayout = new QVBoxLayout(TabObjHazClass);
  rgObjHazClass = new RadioGroup(TabObjHazClass, "rgObjHazClass", "Оберіть клас об'єкта");
  rgObjHazClass->SetItems({"1-й. Всі пункти обгрунтовуючих матеріалів.",
                           "2-й. Без заходів по впровадженню кращих технологій та аналізу потоків коштів.",
                           "3-й. Ще без метеохарактеристик, стану забруднення, розрахунку розсіювання, заходів."});
  objLayout->addWidget(rgObjHazClass);
  objLayout->addStretch(1);

  TabHazardClass = make<QWidget>(PageControlSet, "TabHazardClass");
  PageControlSet->addTab(TabHazardClass, qs("Діапазони класів небезпеки речовин"));
  auto* hazLayout = new QVBoxLayout(TabHazardClass);
  hazLayout->addWidget(makeBlock(TabHazardClass, "GroupBoxUsual", "Найбільш поширені забруднюючі речовини", "EditUsual",
                                 EditUsual));
  hazLayout->addWidget(
      makeBlock(TabHazardClass, "GroupBoxHazard", "Небезпечні забруднюючі речовини", "EditHazard", EditHazard));

  auto* bottom = new Panel(this, "PanelBottom");
  bottom->SetBevel(Bevel::None);
  client()->add(bottom, Align::Bottom, 40);
  auto* buttons = new QHBoxLayout();
  // The empty widget takes the free width, which keeps the 220-wide button holder at the right
  // edge.
  bottom->layoutAlign()->add(new QWidget(bottom), Align::Client);
  auto* holder = new QWidget(bottom);
  holder->setLayout(buttons);
  bottom->layoutAlign()->add(holder, Align::Right, 220);
  ButtonSave = make<QPushButton>(holder, "ButtonSave", qs("Зберегти"));
  ButtonCancel = make<QPushButton>(holder, "ButtonCancel", qs("Відмінити"));
  buttons->addWidget(ButtonSave);
  buttons->addWidget(ButtonCancel);
  // Save gets a click handler instead of a modal result, because the dialog must be able to stay
  // open when an edit fails the check.
  connect(ButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
  SetButtonModalResult(ButtonCancel, mrCancel);
  SetCancelButton(ButtonCancel);
}

// Falls back to T6.INI while there is no main form to supply the name. Callers test DBPath for
// empty first, since the path is built from it.
std::string TFormSettings::t6Ini() const {
  return Data->DBPath + "\\" + (MainForm ? MainForm->DbIniName : std::string("T6.INI"));
}

void TFormSettings::LoadSettings() {
  const std::string report = rt::os::programFolder() + "REPORT.INI";
  // A key that is absent reads as 0, so its edit shows 0 rather than an empty text, which would
  // fail the check on saving.
  for (int i = 0; i < 30; ++i) Data->Usual[i] = ini::ReadInteger(report, "HAZARD_CLASS", "Usual" + std::to_string(i), 0);
  for (int i = 0; i < 30; ++i)
    Data->Hazard[i] = ini::ReadInteger(report, "HAZARD_CLASS", "Hazard" + std::to_string(i), 0);
  for (int i = 0; i < 30; ++i) {
    EditUsual[i]->setText(QString::number(Data->Usual[i]));
    EditHazard[i]->setText(QString::number(Data->Hazard[i]));
  }
}

void TFormSettings::SaveSettings() {
  // Both arrays are parsed completely before the first write, so a bad entry cannot leave the file
  // with a mix of new and old bounds.
  for (int i = 0; i < 30; ++i) Data->Usual[i] = toInteger(EditUsual[i]);
  for (int i = 0; i < 30; ++i) Data->Hazard[i] = toInteger(EditHazard[i]);
  const std::string report = rt::os::programFolder() + "REPORT.INI";
  for (int i = 0; i < 30; ++i) ini::WriteInteger(report, "HAZARD_CLASS", "Usual" + std::to_string(i), Data->Usual[i]);
  for (int i = 0; i < 30; ++i) ini::WriteInteger(report, "HAZARD_CLASS", "Hazard" + std::to_string(i), Data->Hazard[i]);
}

void TFormSettings::LoadObjectClass() {
  Data->ObjHazardClass = Data->DBPath.empty() ? 0 : ini::ReadInteger(t6Ini(), "OBJ_HAZARD_CLASS", "class", 0);
  // Stored classes count from 1 and radio items from 0: class 2 selects item 1. A stored 0 or 7,
  // or no open database, gives an index outside 0 to 2 and clears the selection.
  int index = Data->ObjHazardClass - 1;
  rgObjHazClass->SetItemIndex(index >= 0 && index < 3 ? index : -1);
}

void TFormSettings::SaveObjectClass() {
  // With no item selected the index is -1, which is stored as class 0 and loads again as no
  // selection. Data is updated even when no database is open; only the file write is skipped.
  Data->ObjHazardClass = rgObjHazClass->ItemIndex() + 1;
  if (Data->DBPath.empty()) return;
  ini::WriteInteger(t6Ini(), "OBJ_HAZARD_CLASS", "class", Data->ObjHazardClass);
}

void TFormSettings::FormShow() {
  Guarded([this] {
    LoadObjectClass();
    LoadSettings();
  });
}

void TFormSettings::ButtonSaveClick() {
  // A bound that is no whole number keeps the dialog open on its edit, with
  // every other entry as it was typed; nothing is saved until all are.
  for (std::array<QLineEdit*, 30>* edits : {&EditUsual, &EditHazard})
    for (QLineEdit* edit : *edits) {
      const std::string text = us(edit->text());
      if (rt::text::tryStrToInt(text)) continue;
      MessageBox("Межа діапазону має бути цілим числом, а не «" + text + "».", "Помилка", MB_OK | MB_ICONERROR);
      // The save button is reachable from either tab, so the page holding the edit is raised
      // before the edit gets the focus.
      PageControlSet->setCurrentWidget(TabHazardClass);
      edit->setFocus();
      edit->selectAll();
      return;
    }
  SetModalResult(mrOk);
  // A file that cannot be written is reported; the dialog closes.
  Guarded([this] {
    // If this throws, the object class is not saved either, as both calls share one guarded block.
    SaveSettings();
    SaveObjectClass();
  });
}

}  // namespace prep
