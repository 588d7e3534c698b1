// The calculated fields of TDataW's numbered-table data sets: each handler
// over rows given field by field, the 13.x totals over the data sets they
// walk, and the exit velocity. Numbers are shown with a decimal comma, as on
// the users' machines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "docgen/datw.h"
#include "docgen/gasvelocity.h"
#include "docgen/tests/datasets.h"
#include "runtime/text/format.h"
#include "runtime/ui/dialogs.h"

namespace {

using docgen::TDataW;
using namespace datasets;

// ---------------------------------------------------------------------------
// The handlers, row by row.

struct Settings {
  int T62proMode = 0, T12PerMode = 0, T92NMode = 0;
};

struct Case {
  const char* set;
  std::vector<Values> rows;      // the input rows
  std::vector<Values> expected;  // the calculated fields of each row
  Settings settings = {};
};

const Case kCases[] = {
    // The substance code: a 4-digit group printed with 5 digits, the dash of
    // a substance without group (table 6.1: none).
    {"Query_5_3",
     {{{"SUBST", "301"}, {"GR_OBLIK", "1000"}}, {{"SUBST", "301"}}, {{"SUBST", "2902"}, {"GR_OBLIK", "12002"}}},
     {{{"NUMBER", "1"}, {"COR_CODE", "01000\n301"}},
      {{"NUMBER", "2"}, {"COR_CODE", "-\n301"}},
      {{"NUMBER", "3"}, {"COR_CODE", "12002\n2902"}}}},
    {"Query_6_1_FULL",
     {{{"SUBST", "301"}}, {{"SUBST", "301"}, {"GR_OBLIK", "4001"}}},
     {{{"NUMBER", "1"}, {"COR_CODE", "\n301"}}, {{"NUMBER", "2"}, {"COR_CODE", "04001\n301"}}}},
    {"Query_2_1",
     {{{"QUON_PROD", "1000.5"}, {"SI_PROD", "шт"}}},
     {{{"NUMBER", "1"}, {"TOTAL_PROD", "1000,5 шт"}}}},
    {"Query_4_1", {{{"NAME_SM", "Глина"}}, {{"NAME_SM", "Пісок"}}}, {{{"NUMBER", "1"}}, {{"NUMBER", "2"}}}},
    {"QueryNS",
     {{{"NRName", "Метан"}, {"NRKateg", "І"}, {"NRMasa", "5.5"}, {"SI_SM", "т"}}, {{"NRKateg", "І"}}},
     {{{"NR", "Метан / І / 5,5т"}}, {{"NR", ""}}}},
    // A blank date gives a blank year.
    {"QueryTitle", {{{"DATA", "2024-03-15"}}, {{"NAME_OBJ", "ТОВ"}}}, {{{"BASE_Y", "2024"}}, {{"BASE_Y", ""}}}},
    // The range of table 8.1 in kg/h.
    {"Query_8_1",
     {{{"RASHOD1", "0"}, {"RASHOD2", "2000"}, {"V_05_KG", "0.36"}, {"NAME_SUBST", "Азоту діоксид"}},
      {{"RASHOD1", "500"}, {"RASHOD2", "0"}},
      {{"RASHOD1", "0"}, {"RASHOD2", "0"}},
      {{"RASHOD1", "100"}, {"RASHOD2", "1500"}},
      {}},
     {{{"NORM_KG_GOD", " < 2"}, {"FACT_KG_GOD", "0,36"}, {"NAME_VIBR", "Азоту діоксид"}},
      {{"NORM_KG_GOD", " > 0,5"}, {"FACT_KG_GOD", ""}},
      {{"NORM_KG_GOD", "-"}},
      {{"NORM_KG_GOD", "0,1...1,5"}},
      {{"NORM_KG_GOD", "-"}}}},
    // Why a substance of table 9.1 has no concentration limit.
    {"Query_91_inf",
     {{{"NAME_SUBST", "Метан"}, {"N_MG_M3", "0"}, {"V_05_KG", "5"}, {"RASHOD1", "100"}},
      {{"NAME_SUBST", "Метан"}, {"N_MG_M3", "20"}, {"V_05_KG", "0.05"}, {"RASHOD1", "100"}, {"RASHOD2", "1000"}},
      {{"NAME_SUBST", "Метан"}, {"N_MG_M3", "20"}, {"V_05_KG", "2"}, {"RASHOD1", "100"}, {"RASHOD2", "1000.5"}}},
     {{{"COMMENT", "Для речовини Метан граничнодопустимий   викид, відповідно до законодавства, не встановлено."}},
      {{"COMMENT", "Для речовини Метан граничнодопустимий   викид, відповідно до законодавства, не встановлено, "
                   "так як величина масової витрати менше 100 г/год."}},
      {{"COMMENT", "Для речовини Метан граничнодопустимий   викид, відповідно до законодавства, не встановлено, "
                   "так як величина масової витрати більше 1000,5 г/год."}}}},
    // The concentrations of table 9.1 only inside the window of mass flows
    // (m = V_05_KG x 1000 g/h); the two-line values of a second period.
    {"Query_91_sub",
     {{{"NAME_SUBST", "Азоту діоксид"}, {"VIBR_MG", "50"}, {"VIBR_MG2", "45"}, {"N_MG_M3", "100"},
       {"RASHOD1", "100"}, {"RASHOD2", "1000"}, {"V_05_KG", "0.36"}, {"VIBR_GS", "0.1"}, {"VIBR_GS2", "0.09"},
       {"T", "2030-12-31"}, {"T2", "2035-12-31"}},
      {{"VIBR_MG", "50"}, {"N_MG_M3", "100"}, {"RASHOD1", "100"}, {"RASHOD2", "0"}, {"V_05_KG", "5"},
       {"VIBR_GS", "0.1"}},
      {{"VIBR_MG", "50"}, {"N_MG_M3", "100"}, {"RASHOD1", "100"}, {"RASHOD2", "1000"}, {"V_05_KG", "2"}},
      {{"VIBR_MG", "50"}, {"N_MG_M3", "100"}, {"RASHOD1", "100"}, {"V_05_KG", "0.5"}}},
     {{{"NAME_VIBR", "Азоту діоксид"}, {"TERMIN", "31.12.2030\n31.12.2035"}, {"FACT_G_S", "0,1\n0,09"},
       {"FACT_MG_M3", "50\n45"}, {"NORM_MG_M3", "100"}},
      {{"TERMIN", ""}, {"FACT_G_S", "0,1"}, {"FACT_MG_M3", "50"}, {"NORM_MG_M3", "100"}},
      {{"FACT_MG_M3", ""}, {"NORM_MG_M3", ""}},
      {{"FACT_MG_M3", ""}, {"NORM_MG_M3", ""}}}},
    {"Query_92_sub",
     {{{"NAME_SUBST", "Метан"}, {"VIBR_MG", "15"}, {"N_MG_M3", "20"}, {"N_MG_M32", "18"}, {"T", "2030-12-31"}}},
     {{{"NAME_VIBR", "Метан"}, {"TERMIN", "31.12.2030"}, {"FACT_MG", "15"}, {"NORM_MG_M3", "20\n18"},
       {"FACT_G_S", ""}}}},
    {"Query_92_inf",
     {{{"NAME_SUBST", "Метан"}, {"VIBR_GS", "0.3"}, {"TERMIN", "2030-12-31"}}, {{"VIBR_GS", "0.3"}}},
     {{{"NAME_VIBR", "Метан"}, {"FACT_G_S", "0,3"}, {"LABEL", "- з "}}, {{"LABEL", ""}}}},
    {"Query_92_inff", {{{"TERMIN", "2030-12-31"}}, {}}, {{{"LABEL", "- з "}}, {{"LABEL", ""}}}},
    // A limit of T9X shows its norm group when that is not the substance.
    {"Query_91_subf",
     {{{"NAME_VIBR", "Азоту діоксид"}, {"GR_OBLIK", "Сума оксидів"}, {"NORM_MG", "100"}, {"F_MG", "50.5"}},
      {{"NAME_VIBR", "Азоту діоксид"}, {"GR_OBLIK", "Азоту діоксид"}, {"NORM_MG", "100"}}},
     {{{"NORM_MG_M3", "100\nсумарна концентрація\nСума оксидів"},
       {"FACT_MG_M3", "50,5\nсумарна концентрація\nСума оксидів"}},
      {{"NORM_MG_M3", "100"}, {"FACT_MG_M3", ""}}}},
    {"Query_92_subf",
     {{{"NAME_VIBR", "Метан"}, {"GR_OBLIK", "Метан"}, {"F_MG", "7"}}},
     {{{"NORM_MG_M3", ""}, {"FACT_MG", "7"}}}},
    {"Query_9_1_full",
     {{{"NAME_SUBST", "Метан"}, {"VIBR_MG", "15"}, {"VIBR_GS", "1.5"}}},
     {{{"FACT_MG_M3", "15"}, {"FACT_G_S", "1,5"}, {"NAME_VIBR", "Метан"}}}},
    {"Query_9_2_rang", {{{"NAME_SUBST", "Метан"}, {"VIBR_MG", "15"}}}, {{{"FACT_MG", "15"}, {"NAME_VIBR", "Метан"}}}},
    {"Query_9__rang", {{}}, {{{"LABEL_1", "Джерело"}, {"LABEL_2", "-"}, {"LABEL_3", "-"}, {"LABEL_4", "г/с"}}}},
    // The periodicity and the values of table 12.1, with a second period.
    {"Query_12_1",
     {{{"PERIODX", "1 раз на рік"}, {"PER", "щокварталу"}, {"TBEGIN", "2025-01-01"}, {"TBEGIN2", "2027-01-01"},
       {"V_MG_M30", "50"}, {"V_MG_M31", "45.5"}, {"V_GS0", "0.1"}, {"V_GS1", "0.09"}},
      {{"PERIODX", "1 раз на рік"}, {"TBEGIN", "2025-01-01"}, {"V_MG_M30", "50"}, {"V_MG_M31", "45"}},
      {{"PER", "щокварталу"}, {"TBEGIN", "2025-01-01"}}},
     {{{"PERIOD", "1 раз на рік,\n починаючи з 01.01.2025\n\n1 раз на рік,\n починаючи з 01.01.2027"},
       {"V_MG_M3", "50\n45,5"}, {"V_G_S", "0,1\n0,09"}},
      {{"PERIOD", "1 раз на рік,\n починаючи з 01.01.2025"}, {"V_MG_M3", "50"}, {"V_G_S", ""}},
      {{"PERIOD", ""}}}},
    {"Query_12_1_gr",
     {{{"PER", "щокварталу"}, {"TBEGIN2", "2027-01-01"}}, {{"PER", "щомісяця"}, {"PERIODX", "1 раз на рік"}}},
     {{{"PERIOD", "щокварталу\nщокварталу"}}, {{"PERIOD", "щомісяця"}}},
     {.T12PerMode = 1}},
    // The T9X limit of the same end date first, else of any date.
    {"Query_12_1f",
     {{{"V_MG_M3_", "50"}, {"V_MG_M3__", "40"}, {"V_G_S__", "0.5"}}, {}},
     {{{"V_MG_M3", "50"}, {"V_G_S", "0,5"}}, {{"V_MG_M3", ""}, {"V_G_S", ""}}}},
    {"Query_6_5",
     {{{"V_ZALP", "2"}, {"SUBST", "337"}, {"GR_OBLIK", "6000"}}, {{"SUBST", "337"}}},
     {{{"V_KG_GOD", "7,2"}, {"COR_CODE", "06000\n337"}}, {{"V_KG_GOD", ""}, {"COR_CODE", "-\n337"}}}},
    {"Query_6_3",
     {{{"MODEL", "666"}, {"RASH", "3"}, {"X_2", "2"}, {"Y_2", "0.5"}, {"D", "0.8"}, {"V_PUS_KG", "0.72"},
       {"VIBR_05", "0.2"}, {"MAX_FC", "30"}, {"SUBST", "2902"}},
      {{"MODEL", "555"}, {"RASH", "3"}, {"D", "4.5"}}},
     {{{"SCOR", "3"}, {"OUT_D", "0"}, {"V_KG_GOD", "0,72"}, {"V_GS", "0,2"}, {"V_MG_M3", "30"}, {"COR_CODE", "-\n2902"}},
      {{"SCOR", "4,5"}, {"OUT_D", "0"}, {"V_KG_GOD", ""}}}},
    // The production header of table 6.2: code, name and the source's
    // sources of release (Query_6_2_pro_add).
    {"Query_6_2_pro",
     {{{"ISTOCHN", "1"}, {"CODE_PRO", "12"}, {"NAME_PRO_0", "Виробництво цегли"}, {"V_05_TG", "0.5"},
       {"V_05_KG", "0.36"}, {"VIBR_05", "0.1"}, {"MAX_FC", "50"}, {"SUBST", "301"}, {"GR_OBLIK", "4001"}},
      {{"ISTOCHN", "7"}, {"CODE_PRO", "3"}, {"NAME_PRO_0", "Теплопостачання"}}},
     {{{"NAME_PRO", "12.\nВиробництво цегли\n(Котел 1, Котел 2)"}, {"V_TG", "0,5"}, {"V_KG_GOD", "0,36"},
       {"V_GS", "0,1"}, {"V_MG_M3", "50"}, {"OUT_D", "0"}, {"SCOR", ""}, {"COR_CODE", "04001\n301"}},
      {{"NAME_PRO", "3.\nТеплопостачання\n()"}, {"V_TG", ""}}},
     {.T62proMode = 4}},
    {"Query_6_2_pro",
     {{{"ISTOCHN", "1"}, {"CODE_PRO", "12"}, {"NAME_PRO_0", "Виробництво цегли"}}},
     {{{"NAME_PRO", "Котел 1, Котел 2"}}},
     {.T62proMode = 1}},
    {"Query_6_2_pro", {{{"CODE_PRO", "12"}, {"NAME_PRO_0", "Виробництво цегли"}}}, {{{"NAME_PRO", "Виробництво цегли"}}}},
    // Table 6.6: the header once, before the first source of its production.
    {"Query_6_6",
     {{{"ISTOCHN", "1"}, {"CODE_PRO", "12"}, {"NAME_PRO", "Виробництво цегли"}, {"NAME_I", "Котельня"},
       {"V_05_KG", "1.08"}, {"SUBST", "410"}},
      {{"ISTOCHN", "2"}, {"CODE_PRO", "12"}, {"NAME_PRO", "Виробництво цегли"}, {"NAME_I", "Склад"}},
      {{"ISTOCHN", "3"}, {"CODE_PRO", "3"}, {"NAME_PRO", "Теплопостачання"}, {"NAME_I", "Двір"}}},
     {{{"NAME_IST", "12.Виробництво цегли\n\nКотельня"}, {"V_KG_GOD", "1,08"}, {"COR_CODE", "-\n410"}},
      {{"NAME_IST", "Склад"}},
      {{"NAME_IST", "3.Теплопостачання\n\nДвір"}}},
     {.T62proMode = 2}},
    {"Query_6_6",
     {{{"ISTOCHN", "1"}, {"CODE_PRO", "12"}, {"NAME_PRO", "Виробництво цегли"}, {"NAME_I", "Котельня"}}},
     {{{"NAME_IST", "Котельня"}}}},
    // The names of tables 9.x: the source's, or those of its sources of
    // release (Query_9_2Sfn).
    {"Query_9_2Sfm", {{{"ISTOCHN", "1"}, {"NAME_I", "Котельня"}}}, {{{"NAME_IST", "Котельня"}}}},
    {"Query_9_1Sf",
     {{{"ISTOCHN", "1"}, {"NAME_I", "Котельня"}}, {{"ISTOCHN", "5"}, {"NAME_I", "Склад"}}},
     {{{"NAME_IST", "Котел 1. Котел 2. "}}, {{"NAME_IST", ""}}},
     {.T92NMode = 1}},
    // Each value of table 13.x rounded to 0.001, half up.
    {"Query_13_2",
     {{{"VIBR_TG_ACCUR", "0.1234"}}, {{"VIBR_TG_ACCUR", "0.2346"}}, {{"VIBR_TG_ACCUR", "0.0005"}},
      {{"VIBR_TG_ACCUR", "12.34449"}}},
     {{{"VIBR_TG", "0,123"}}, {{"VIBR_TG", "0,235"}}, {{"VIBR_TG", "0,001"}}, {{"VIBR_TG", "12,344"}}}},
};

class DataWCalc : public DecimalComma {
 protected:
  void SetUp() override {
    DecimalComma::SetUp();
    db.table("DOZVIL/ISTV.DB", {{{"ISTOCHN", "1"}, {"VENT", "1"}, {"CODE_PUS", "001"}, {"NAME_PUS", "Котел 1"}},
                                {{"ISTOCHN", "2"}, {"VENT", "2"}, {"CODE_PUS", "003"}, {"NAME_PUS", "Камера"}},
                                {{"ISTOCHN", "1"}, {"VENT", "1"}, {"CODE_PUS", "002"}, {"NAME_PUS", "Котел 2"}}});
    for (Query* q : data.Queries()) q->SetDatabaseName(db.path());
    data.Generator.T62proMode = [this] { return settings.T62proMode; };
    data.Generator.T12PerMode = [this] { return settings.T12PerMode; };
    data.Generator.T92NMode = [this] { return settings.T92NMode; };
  }
  Folder db;
  TDataW data;
  Settings settings;
};

TEST_F(DataWCalc, EachHandlerComputesItsFieldsFromTheRow) {
  data.Query_6_2_pro_add.Open();
  data.Query_9_2Sfn.Open();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.set);
    Query* q = data.FindQuery(c.set);
    ASSERT_NE(q, nullptr);
    ASSERT_TRUE(q->OnCalcFields) << "no handler";
    settings = c.settings;
    EXPECT_EQ(computed(*q, c.rows, c.expected, &data.Generator.LastSourceName()), c.expected);
  }
  // The lists of sources of release leave their data sets unfiltered.
  EXPECT_FALSE(data.Query_6_2_pro_add.Filtered());
  EXPECT_EQ(data.Query_6_2_pro_add.RecordCount(), 3);
  EXPECT_FALSE(data.Query_9_2Sfn.Filtered());
}

// Every data set that has calculated fields has its handler.
TEST_F(DataWCalc, EveryDataSetWithCalculatedFieldsHasAHandler) {
  for (Query* q : data.Queries()) {
    bool calculated = false;
    for (int i = 0; i < q->FieldCount(); ++i) calculated = calculated || q->Fields(i).Kind() == FieldKind::Calculated;
    // The introduction from OBJECT.DBF keeps its calculated fields empty.
    if (q == &data.QueryIntro || q == &data.QueryPrPl) continue;
    EXPECT_EQ(calculated, static_cast<bool>(q->OnCalcFields)) << q->Name;
  }
}

// A source of release list that cannot be gathered (its data set closed)
// leaves the list empty; the 9.x names let the error through.
TEST_F(DataWCalc, AClosedListOfSourcesOfRelease) {
  settings.T62proMode = 3;
  EXPECT_EQ(computed(data.Query_6_2_pro, {{{"ISTOCHN", "1"}, {"NAME_PRO_0", "Цех"}}}, {{{"NAME_PRO", ""}}},
                     &data.Generator.LastSourceName()),
            (std::vector<Values>{{{"NAME_PRO", "Цех\n()"}}}));
  settings.T92NMode = 1;
  EXPECT_THROW(computed(data.Query_9_2Sfm, {{{"ISTOCHN", "1"}}}, {{{"NAME_IST", ""}}}, &data.Generator.LastSourceName()),
               rt::data::DatabaseError);
}

// ---------------------------------------------------------------------------
// Tables 13.1 and 13.2 over the data sets their totals walk.

class DataW13 : public DataWCalc {
 protected:
  void SetUp() override {
    DataWCalc::SetUp();
    db.table("DOZVIL/PRO.DB", {{{"CODE_PRO", "P1"}, {"TCODE", "1"}}, {{"CODE_PRO", "P2"}, {"TCODE", "2"}}});
    db.table("DOZVIL/ISTV.DB", {{{"ISTOCHN", "1"}, {"VENT", "1"}, {"CODE_PUS", "001"}, {"CODE_PRO", "P1"}},
                                {{"ISTOCHN", "2"}, {"VENT", "2"}, {"CODE_PUS", "002"}, {"CODE_PRO", "P2"}}});
    db.table("DOZVIL/SUBA.DB", {{{"SUBST", "301"}, {"SUBST_N", "301"}, {"GR_OBLIK", "4001"}},
                                {{"SUBST", "2902"}, {"SUBST_N", "2902"}, {"GR_OBLIK", "3001"}}});
    db.table("SUBSTAN.DBF", {{{"SUBST", "301"}}, {{"SUBST", "2902"}}});
    emissions({});
  }
  void emissions(const std::vector<Values>& more) {
    std::vector<Values> rows = {
        {{"ISTOCHN", "1"}, {"VENT", "1"}, {"CODE_PUS", "001"}, {"SUBST", "301"}, {"V_PT_TG", "0.1234"}},
        {{"ISTOCHN", "1"}, {"VENT", "1"}, {"CODE_PUS", "001"}, {"SUBST", "2902"}, {"V_PT_TG", "0.2346"}},
        {{"ISTOCHN", "2"}, {"VENT", "2"}, {"CODE_PUS", "002"}, {"SUBST", "301"}, {"V_PT_TG", "0.5"}},
    };
    rows.insert(rows.end(), more.begin(), more.end());
    db.table("DOZVIL/VIBR.DB", rows);
  }
  // Opened as the 13.1 routine opens them.
  void open131() {
    for (Query* q : {&data.Query_13_2S, &data.Query_13_2, &data.Query_13_1, &data.Query_13_1SUM}) q->Open();
  }
  std::vector<std::string> column(rt::data::DataSet& ds, const char* field) {
    std::vector<std::string> out;
    for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName(field).AsString());
    return out;
  }
};

TEST_F(DataW13, TheProductionTotalOfTable13_2IsTheSumOfItsPrintedValues) {
  data.Query_13_2S.Open();
  data.Query_13_2.Open();
  data.Query_13_2SUM.Open();
  // The 13.2 routine, for the first production.
  for (Query* q : {&data.Query_13_2, static_cast<Query*>(&data.Query_13_2SUM)}) {
    q->SetFilter("CODE_PRO = 'P1'");
    q->SetFiltered(true);
  }
  EXPECT_EQ(column(data.Query_13_2, "VIBR_TG"), (std::vector<std::string>{"0,235", "0,123"}));
  data.Query_13_2.Next();
  data.Query_13_2SUM.Refresh();
  EXPECT_EQ(data.Query_13_2SUM.FieldByName("VIBR_TG").AsString(), "0,358");
  EXPECT_EQ(data.Query_13_2.RecNo(), 1);  // put back on its first row
  // Without the detail set open the total stays empty.
  data.Query_13_2.Close();
  data.Query_13_2SUM.Refresh();
  EXPECT_EQ(data.Query_13_2SUM.FieldByName("VIBR_TG").AsString(), "");
}

TEST_F(DataW13, TheTotalsOfTable13_1AddTheRoundedValuesOfEveryProduction) {
  open131();
  EXPECT_EQ(column(data.Query_13_1, "VIBR_TG"), (std::vector<std::string>{"0,235", "0,623"}));
  EXPECT_EQ(data.Query_13_1SUM.FieldByName("VIBR_TG").AsString(), "0,858");
  // The detail keeps the last filter; the productions stay on their row.
  EXPECT_TRUE(data.Query_13_2.Filtered());
  EXPECT_EQ(data.Query_13_2S.RecNo(), 1);
  data.Query_13_1SUM.Refresh();
  EXPECT_TRUE(data.Query_13_1.Eof());  // the grand total walked it to its end
  // Without the detail set open the substance totals stay empty.
  data.Query_13_2.Close();
  EXPECT_EQ(column(data.Query_13_1, "VIBR_TG"), (std::vector<std::string>{"", ""}));
}

TEST_F(DataW13, AnEmissionSubstanceThatTheSubstancesLackIsReportedOncePerRun) {
  emissions({{{"ISTOCHN", "2"}, {"VENT", "2"}, {"CODE_PUS", "002"}, {"SUBST", "9999"}, {"V_PT_TG", "1"}}});
  rt::ui::testing::ScriptedDialogs boxes;
  boxes->answer(rt::ui::IDOK);
  open131();
  // Read twice: still one box.
  EXPECT_EQ(column(data.Query_13_1, "VIBR_TG"), (std::vector<std::string>{"", "0,235", "0,623"}));
  EXPECT_EQ(column(data.Query_13_1, "subst_s"), (std::vector<std::string>{"9999", "2902", "301"}));
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].title, "Увага: помилка зв'язності даних");
  EXPECT_EQ(boxes.boxes()[0].text,
            "Код речовини 9999 з таблиці викидів не знайдено в таблиці речовин.\r\n"
            "Перевірте дані по викидам від виробництва P1");
  EXPECT_EQ(boxes.boxes()[0].icon, rt::ui::BoxIcon::Error);
  // The grand total cannot be made: empty, without a message.
  EXPECT_EQ(data.Query_13_1SUM.FieldByName("VIBR_TG").AsString(), "");
  // The next run reports it again.
  boxes->answer(rt::ui::IDOK);
  data.Query_13_1.Close();
  data.Query_13_1.Open();
  EXPECT_EQ(boxes.boxes().size(), 2u);
}

// ---------------------------------------------------------------------------
// The exit velocity.

TEST(GasVelocity, ByModelWithEveryDivisionGuarded) {
  const double pi = 3.14159265358979323846;
  struct Row {
    int model;
    double flow, D, X, Y;
    double velocity, outD;
  };
  const Row rows[] = {
      {444, 4.2, 0.8, 0, 0, 4 * 4.2 / (pi * 0.64), 0.8},  // round
      {444, 4.2, 0, 0, 0, 0, 0},                          // round, no diameter
      {444, 0, 0.5, 0, 0, 0, 0.5},
      {555, 4.2, 7.5, 1, 1, 7.5, 0},                      // linear: D as it is
      {666, 3, 0.8, 2, 0.5, 3, 0},                        // rectangular
      {666, 3, 0.8, 0, 0.5, 0, 0},
      {666, 3, 0.8, 2, 0, 0, 0},
      {45, 2, 0.5, 0, 0, 8 / (pi * 0.25), 0.5},           // an area source's angle: as round
      {45, 0, 0.5, 0, 0, 0, 0},
      {45, 2, 0, 0, 0, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.model) + " " + std::to_string(r.flow) + " " + std::to_string(r.D));
    const docgen::GasExit e = docgen::GasVelocity(r.model, r.flow, r.D, r.X, r.Y);
    EXPECT_DOUBLE_EQ(e.Velocity, r.velocity);
    EXPECT_DOUBLE_EQ(e.OutDiameter, r.outD);
  }
  EXPECT_NEAR(docgen::GasVelocity(444, 4.2, 0.8, 0, 0).Velocity, 8.3556, 5e-5);
}

}  // namespace

namespace {

// The demo database as the data-preparation program leaves it after one
// open.
class DataWCalcDemo : public DecimalComma {
 protected:
  void SetUp() override {
    DecimalComma::SetUp();
    const std::filesystem::path demo = std::filesystem::path(TARSA_BINARY_DIR) / "demo-prepared/DATA/DEMO";
    ASSERT_TRUE(std::filesystem::exists(demo / "DOZVIL")) << demo;
    std::filesystem::copy(demo, dir.path(), std::filesystem::copy_options::recursive);
    for (Query* q : data.Queries()) q->SetDatabaseName(dir.path());
  }
  TempDir dir;
  TDataW data;
};

TEST_F(DataWCalcDemo, TheChimneysVelocityTheGrandTotalAndTheTitleYear) {
  // The chimney, source 1: round, 0.8 m, 4.2 m3/s.
  data.Query_6_3.Open();
  ASSERT_TRUE(data.Query_6_3.Locate("ISTOCHN", Value::real(1)));
  EXPECT_NEAR(data.Query_6_3.FieldByName("SCOR").AsFloat(), 4 * 4.2 / (3.14159265358979 * 0.64), 1e-9);
  EXPECT_NEAR(data.Query_6_3.FieldByName("SCOR").AsFloat(), 8.3556, 5e-5);
  EXPECT_DOUBLE_EQ(data.Query_6_3.FieldByName("OUT_D").AsFloat(), 0.8);

  // Table 13.1 as its routine opens the sets: the grand total is the sum of
  // the printed values.
  for (Query* q : {&data.Query_13_2S, &data.Query_13_2, &data.Query_13_1, &data.Query_13_1SUM}) q->Open();
  double printed = 0;
  int rows = 0;
  for (data.Query_13_1.First(); !data.Query_13_1.Eof(); data.Query_13_1.Next(), ++rows) {
    const std::string value = data.Query_13_1.FieldByName("VIBR_TG").AsString();
    ASSERT_FALSE(value.empty()) << data.Query_13_1.FieldByName("SUBST").AsString();
    printed += rt::text::strToFloat(value);
  }
  EXPECT_GT(rows, 1);
  EXPECT_EQ(data.Query_13_1SUM.FieldByName("VIBR_TG").AsString(), TDataW::Format3(printed));

  // The demo's enterprise has no date: no year.
  data.QueryTitle.Open();
  EXPECT_TRUE(data.QueryTitle.FieldByName("BASE_Y").IsNull());
}

}  // namespace
