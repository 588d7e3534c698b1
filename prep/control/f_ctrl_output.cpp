// The output sheets of the proposals-and-control page, "т. 8.1", "т. 9.1 /
// 9.2" and "т. 12.1", shown in manual editing: each a grid and a navigator
// over its table, edited directly (every post written at once), and its
// "Сформувати заново"; the 12.1 grid's values from tables 9.x; the rebuild
// of one source of tables 9.x that keeps the other sources' rows.
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "prep/control/f_ctrl.h"
#include "prep/kit/actions.h"
#include "prep/kit/dat.h"
#include "prep/kit/fileops.h"
#include "prep/kit/widgets.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/formgrid.h"

namespace prep {

using rt::data::DataSet;
using rt::data::Field;
using rt::data::FieldKind;
using rt::data::FieldType;
using rt::ui::qs;

namespace {

const char* const kRebuildTitle = "Таблиця буде переформована!";
const char* const kRebuildText = "Переформувати цю таблицю? Попередні дані будуть втрачені!";
const char* const kRebuildSourceText = "Переформувати дані по вибраному джерелу та зберегти інші дані?";

bool asked(const char* text) { return rt::ui::MessageBox(text, kRebuildTitle, rt::ui::MB_YESNO) == rt::ui::IDYES; }

// The source of a row of tables 9.x; rows without one belong together.
const rt::tables::Value& sourceOf(const NamedValues& row) {
  static const rt::tables::Value none;
  for (const auto& [name, value] : row)
    if (name == "ISTOCHN") return value;
  return none;
}

bool sameSource(const rt::tables::Value& a, const rt::tables::Value& b) {
  if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
  return a.asFloat() == b.asFloat();
}

// A sheet's grid under its options, then its navigator and its button.
void placeGrid(QWidget* sheet, rt::ui::DBGrid* grid, QWidget* navigator, std::initializer_list<QWidget*> right) {
  auto* v = static_cast<QVBoxLayout*>(sheet->layout());
  v->addWidget(grid, 1);
  auto* row = new QHBoxLayout();
  row->addWidget(navigator);
  row->addStretch(1);
  for (QWidget* w : right) row->addWidget(w);
  v->addLayout(row);
}

}  // namespace

std::vector<NamedValues> SpliceSourceRows(std::vector<NamedValues> saved, const std::vector<NamedValues>& fresh,
                                          const rt::tables::Value& source) {
  const auto ofSource = [&](const NamedValues& row) { return sameSource(sourceOf(row), source); };
  auto first = std::find_if(saved.begin(), saved.end(), ofSource);
  auto last = std::find_if_not(first, saved.end(), ofSource);
  const auto place = saved.erase(first, last);
  const auto from = std::find_if(fresh.begin(), fresh.end(), ofSource);
  const auto to = std::find_if_not(from, fresh.end(), ofSource);
  saved.insert(place, from, to);
  return saved;
}

// --- data sets ------------------------------------------------------------------------

void TFormCtrl::setupOutputDataSets() {
  // The 12.1 rows' limits from tables 9.x: the row of the same date, else the
  // first row of the source, 2-TP code and substance.
  const auto lookup = [this](const char* name, const char* keys, const char* result) {
    Field& f = Tab12.AddField(name, FieldType::Float, 0, FieldKind::Lookup);
    f.KeyFields = keys;
    f.LookupDataSet = &Tab9;
    f.LookupKeyFields = keys;
    f.LookupResultField = result;
  };
  lookup("_MG_M3", "ISTOCHN;GR_OBLIK;SUBST;TEND", "MG_M3");
  lookup("_MG_M3_", "ISTOCHN;GR_OBLIK;SUBST", "MG_M3");
  lookup("_GS", "ISTOCHN;GR_OBLIK;SUBST;TEND", "GS");
  lookup("_GS_", "ISTOCHN;GR_OBLIK;SUBST", "GS");
  Tab12.AddField("_MG_M3_SHOW", FieldType::Float, 0, FieldKind::Calculated);
  Tab12.AddField("_GS_SHOW", FieldType::Float, 0, FieldKind::Calculated);
  Tab12.OnCalcFields = [this](DataSet& ds) { Tab12CalcFields(ds); };
}

void TFormCtrl::Tab12CalcFields(DataSet& DataSet) {
  for (const std::string name : {"_MG_M3", "_GS"}) {
    const Field& sameDate = DataSet.FieldByName(name);
    DataSet.FieldByName(name + "_SHOW")
        .SetValue(sameDate.IsNull() ? DataSet.FieldByName(name + "_").Value() : sameDate.Value());
  }
}

// --- the sheets ------------------------------------------------------------------------

void TFormCtrl::buildOutputGrids() {
  DBGrid8 = MakeGrid(TabSheet8, "DBGrid8", &DSourceTab8,
                     {{"ISTOCHN", "№ Дж.", 48},           {"SUBST", "Код речовини", 90},
                      {"NAME_SUBST", "Найменування речовини", 240}, {"MG_M3", "мг/м3", 80},
                      {"KG_GOD", "кг/год", 80},           {"NORM_MG", "мг/м3 (н-тив)", 90},
                      {"NORM_KG", "кг/год (н-тив)", 96},  {"ISNORM", "(позначки)", 80}});
  DBGrid8->Columns()[7].PickList = {"ВИР", "НОРМ", "НОРМ!!!"};
  rt::ui::fitColumnsToTitles(DBGrid8);
  DBNavigator8 = MakeNavigator(TabSheet8, "DBNavigator8", &DSourceTab8);
  BitBtn4 = MakeButton(TabSheet8, "BitBtn4", "Сформувати заново", [this] { BitBtn4Click(); });
  placeGrid(TabSheet8, DBGrid8, DBNavigator8, {BitBtn4});

  DBGrid1 = MakeGrid(TabSheet9, "DBGrid1", &DSourceTab9,
                     {{"ISTOCHN", "№ Дж.", 48},       {"BASE_IST", "Осн.", 32},    {"GR_OBLIK", "2ТП /", 48},
                      {"SUBST", "Код реч.", 56},      {"NAME_SUBST", "Назва речовини", 200},
                      {"MG_M3", "мг/м3", 56},         {"GS", "г/с", 64},           {"KGG", "кг/год", 64},
                      {"TEND", "Термін", 72},         {"NORM_MG", "Н-тив", 56},    {"NORM_ADD", "(спільний)", 120},
                      {"NORM_COND", "(умова)", 120},  {"COMMENT", "(примітка)", 120},
                      {"FLAG", "(позначки)", 64},     {"X", "X", 56},              {"Y", "Y", 56},
                      {"H", "H", 48},                 {"RASHOD", "Витрата", 64},   {"ISTOCHN", "(№Дж.)", 48}});
  auto& columns = DBGrid1->Columns();
  columns[1].PickList = {"О", "Н"};
  // The build writes "КЛАС"; the table gives the picked text back without
  // its trailing blank.
  columns[13].PickList = {"2ТП", "КЛАС ", "ГРУПА"};
  columns.back().ReadOnly = true;
  rt::ui::fitColumnsToTitles(DBGrid1);
  DBNavigator9 = MakeNavigator(TabSheet9, "DBNavigator9", &DSourceTab9);
  CheckBoxReloadSrc = rt::ui::make<QCheckBox>(TabSheet9, "CheckBoxReloadSrc", qs("переформувати лише обране джерело"));
  BitBtn1 = MakeButton(TabSheet9, "BitBtn1", "Сформувати заново", [this] { BitBtn1Click(); });
  placeGrid(TabSheet9, DBGrid1, DBNavigator9, {CheckBoxReloadSrc, BitBtn1});

  // TEND, which ties a row to its row of tables 9.x, has no column.
  DBGrid2 = MakeGrid(TabSheet12, "DBGrid2", &DSourceTab12,
                     {{"ISTOCHN", "№ Дж.", 48},         {"GR_OBLIK", "2ТП /", 48},
                      {"SUBST", "Код реч.", 56},        {"NAME_SUBST", "Назва речовини", 200},
                      {"PERIODX", "Періодич.", 72},     {"PERIOD", "Періодич.для Тарси", 120},
                      {"TBEGIN", "Термін поч.", 80},    {"METOD", "Методика", 160},
                      {"SAMPL", "Місце відбору", 160},  {"_MG_M3_SHOW", "мг/м3", 56},
                      {"_GS_SHOW", "г/с", 64}});
  auto& t12 = DBGrid2->Columns();
  t12[4].PickList = {"раз", "доба", "місяць", "рік", "інше"};
  for (std::size_t c = t12.size() - 2; c < t12.size(); ++c) t12[c].ReadOnly = true;
  rt::ui::fitColumnsToTitles(DBGrid2);
  DBNavigator12 = MakeNavigator(TabSheet12, "DBNavigator12", &DSourceTab12);
  BitBtn3 = MakeButton(TabSheet12, "BitBtn3", "Сформувати заново", [this] { BitBtn3Click(); });
  placeGrid(TabSheet12, DBGrid2, DBNavigator12, {BitBtn3});
}

void TFormCtrl::CheckBoxSortGrNormClick() {
  // The 2-TP subtotals need the order by 2-TP code, the class and group
  // subtotals the order by norm group.
  const bool byGroups = CheckBoxSortGrNorm->isChecked();
  if (byGroups) CheckBoxSum2TP->setChecked(false);
  CheckBoxSum2TP->setEnabled(!byGroups);
  for (QCheckBox* box : {CheckBoxSumCl, CheckBoxSumGr}) {
    if (!byGroups) box->setChecked(false);
    box->setEnabled(byGroups);
  }
  SaveSettings();
}

// --- rebuilds ------------------------------------------------------------------------------

void TFormCtrl::BitBtn4Click() {
  if (asked(kRebuildText)) RebuildT81(false);
}

void TFormCtrl::BitBtn3Click() {
  if (asked(kRebuildText)) RebuildT12(false);
}

void TFormCtrl::BitBtn1Click() {
  const bool onlySelected = CheckBoxReloadSrc->isChecked();
  if (asked(onlySelected ? kRebuildSourceText : kRebuildText)) RebuildT9X(onlySelected);
}

void TFormCtrl::RebuildT9X(bool OnlySelected) {
  const std::string path = Data->DozvilPath + "\\T9X.DB";
  rt::tables::Value source;
  std::vector<NamedValues> saved;
  if (OnlySelected) {
    if (Tab9.Active() && !Tab9.IsEmpty()) source = Tab9.FieldByName("ISTOCHN").Value();
    if (FileExists(path)) saved = ReadRows(RealPath(path));
  }
  RebuildTables({"T9X.DB"}, false);
  if (!OnlySelected) return;
  // The other sources' rows as they were, the selected one's as built, the
  // table written whole.
  ClosePage();
  try {
    ReplaceRows(path, SpliceSourceRows(std::move(saved), ReadRows(RealPath(path)), source));
  } catch (...) {
    OpenPage();
    throw;
  }
  OpenPage();
}

}  // namespace prep
