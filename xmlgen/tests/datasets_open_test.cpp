// Every data set of the document, every variant, opened on table files:
// a database with one row on every chain from the root to each data set,
// an empty database, and the demo database as the data-preparation program
// leaves it. Each opens with its fields in the declared order, types and
// formats; a few give the rows worked out by hand from their texts.
//
// The working tables of a run (DOZVIL\TSAME.DB, 2TP.DB, DOZVIL\APKX.DB)
// and the in-memory sets are made here the way the run makes them, as far
// as the data sets need them (the same sources ungrouped, the 2-TP groups of
// the substances, every source of release of the evolving sources).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "common/layouts.h"
#include "common/worktables.h"
#include "common/storedtext.h"
#include "runtime/data/clientdataset.h"
#include "runtime/data/query.h"
#include "runtime/os/testing/run.h"
#include "runtime/os/tests/tempdir.h"
#include "runtime/sql/sql.h"
#include "runtime/text/codepage.h"
#include "runtime/tables/table.h"
#include "runtime/text/format.h"
#include "runtime/text/strings.h"
#include "xmlgen/calcfields.h"
#include "xmlgen/datasets.h"
#include "xmlgen/elements.h"
#include "xmlgen/generator.h"
#include "xmlgen/tests/dbfixture.h"
#include "xmlgen/tests/fixture.h"
#include "xmlgen/tests/readback.h"
#include "xmlgen/worktables.h"
#include "xmlgen/xmltemplate.h"

namespace xmlgen {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using rt::data::DataSet;
using rt::data::FieldType;
using rt::data::Variant;

using testing::makeFixture;
using testing::makeTable;
// The run's in-memory sets: the evolving sources and the equipment groups
// filled here as the run fills them (every source of release, the first
// group of every branch), the others by their builders.
void fillMemorySets(DocumentDataSets& sets) {
  // The evolving sources: every source of release (all sources).
  rt::data::Query& evo = sets.QueryComponent("QueryBasesEvo");
  evo.Open();
  auto& cdsEvo = sets.MemoryComponent("cdsBasesEvo");
  cdsEvo.CreateDataSet();
  cdsEvo.CopyRows(evo);
  cdsEvo.First();
  evo.Close();
  // The equipment groups: the first group of every branch.
  rt::data::Query& eq = sets.QueryComponent("QueryBasesIndEq");
  eq.Open();
  auto& cdsEq = sets.MemoryComponent("cdsBasesIndEq");
  cdsEq.CreateDataSet();
  std::set<std::string> branches;
  for (eq.First(); !eq.Eof(); eq.Next()) {
    if (!branches.insert(eq.FieldByName("NAME_IND").AsString()).second) continue;
    cdsEq.Append();
    for (int i = 0; i < cdsEq.FieldCount(); ++i)
      if (rt::data::Field* from = eq.FindField(cdsEq.Fields(i).FieldName());
          from && cdsEq.Fields(i).Kind() == rt::data::FieldKind::Data)
        cdsEq.Fields(i).SetValue(from->Value());
    cdsEq.Post();
  }
  cdsEq.First();
  eq.Close();
  // The sets of the emergency measures and of the technological standards.
  BuildMeasuresSets(evo.DatabaseName(), sets.MemoryComponent("CdsAMero"), sets.MemoryComponent("CdsAMero2"),
                    sets.MemoryComponent("CdsAMero3"), sets.MemoryComponent("CdsAMero4"));
  BuildTechNormSets(evo.DatabaseName(), sets.MemoryComponent("cdsTechAllow"), sets.MemoryComponent("cdsTechCtrl"),
                    sets.MemoryComponent("cdsTechNorm"));
}

// The run's working tables on a database that the data-preparation program
// has filled: the same sources ungrouped, the substances' 2-TP groups, the
// money table (empty when no cash flows were entered: the run then leaves
// the assets out, and an earlier table is what it opens).
void makeWorkingTables(const std::string& db, const std::string& nsi) {
  common::BuildSameSourcesTable(db, 0);
  ASSERT_TRUE(common::BuildTable2tp(db, nsi));
  if (!BuildCashFlowTable(db)) makeTable(db, "DOZVIL/APKX.DB", {});
}

// The type a query's column gives a field of the declared type.
bool columnFits(FieldType declared, FieldType column) {
  if (declared == FieldType::Float) return column == FieldType::Float || column == FieldType::Currency;
  return declared == column;
}

// Opens every data set and checks its fields against the declaration.
void openAll(DocumentDataSets& sets, const std::string& db) {
  sets.AttachCalcFields(CalcFieldsHandlerOf);
  EXPECT_THAT(sets.CalcFieldsWithoutHandler(), ::testing::IsEmpty());
  sets.SetDatabaseName(db);
  fillMemorySets(sets);
  for (const DataSetDecl& d : sets.Decls()) {
    SCOPED_TRACE(std::to_string(d.number) + " " + d.component);
    DataSet& ds = sets.Component(d.component);
    if (d.kind != DataSetKind::Memory) {
      ASSERT_NO_THROW(ds.Open());
    }
    ASSERT_TRUE(ds.Active());
    if (d.kind == DataSetKind::Source) continue;
    EXPECT_EQ(ds.Tag, d.tag);
    if (d.fields.empty()) {
      EXPECT_GT(ds.FieldCount(), 0);
      continue;
    }
    ASSERT_EQ(ds.FieldCount(), static_cast<int>(d.fields.size()));
    for (int i = 0; i < ds.FieldCount(); ++i) {
      const rt::data::Field& f = ds.Fields(i);
      const FieldDecl& fd = d.fields[static_cast<size_t>(i)];
      EXPECT_EQ(f.FieldName(), fd.name);
      EXPECT_EQ(f.DataType(), fd.type) << fd.name;
      EXPECT_EQ(f.Tag, fd.tag) << fd.name;
      EXPECT_EQ(f.DisplayLabel(), fd.label.empty() ? fd.name : fd.label);
      EXPECT_EQ(f.DisplayFormat, fd.format) << fd.name;
      EXPECT_EQ(f.Kind() == rt::data::FieldKind::Data, fd.role == FieldRole::Data) << fd.name;
      if (d.kind == DataSetKind::Memory && fd.role == FieldRole::Data && ds.FieldDefs().Count() > 0) {
        // The builder's field of the same name, its type and length.
        const int c = ds.FieldDefs().IndexOf(fd.name);
        ASSERT_GE(c, 0) << fd.name;
        EXPECT_EQ(ds.FieldDefs()[c].DataType, fd.type) << fd.name;
        EXPECT_EQ(ds.FieldDefs()[c].Size, fd.size) << fd.name;
      }
      if (d.kind == DataSetKind::Query && fd.role == FieldRole::Data) {
        const int c = ds.FieldDefs().IndexOf(fd.name);
        ASSERT_GE(c, 0) << fd.name;
        EXPECT_TRUE(columnFits(fd.type, ds.FieldDefs()[c].DataType))
            << fd.name << " is " << rt::data::fieldTypeName(ds.FieldDefs()[c].DataType) << " in the query";
      }
    }
  }
}

// The always-empty data sets.
bool alwaysEmpty(int number) { return number == 58 || number == 59 || number == 64 || number == 66; }

class OpenDataSets : public ::testing::Test {
 protected:
  OpenDataSets() { db = dir.path(); }
  ~OpenDataSets() override { sets.CloseAll(); }
  // The text of field `name` of data set `component` in each record, as
  // stored (the engine decodes it when it writes it).
  std::vector<std::string> column(const std::string& component, const std::string& name) {
    std::vector<std::string> out;
    DataSet& ds = sets.Component(component);
    for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(common::DecodeStoredText(ds.FieldByName(name).AsString()));
    return out;
  }
  // The system's usual settings, with the run's decimal point.
  struct UsualSettings {
    UsualSettings() { rt::text::setFormatSettings(rt::text::FormatSettings{}); }
  } usual;
  RunDecimalPoint point;
  TempDir dir;
  std::string db;
  DocumentDataSets sets;
};

TEST_F(OpenDataSets, OnADatabaseWithARowOnEveryChain) {
  makeFixture(db);
  openAll(sets, db);
  for (const DataSetDecl& d : sets.Decls()) {
    if (d.kind == DataSetKind::Source) continue;
    DataSet& ds = sets.Component(d.component);
    if (alwaysEmpty(d.number)) EXPECT_EQ(ds.RecordCount(), 0) << d.component;
    else EXPECT_GE(ds.RecordCount(), 1) << d.number << " " << d.component;
  }
}

// Rows worked out by hand from the texts.
TEST_F(OpenDataSets, RowsOfTheRootPollutantsSalvoConditionsAndRanges) {
  makeFixture(db);
  openAll(sets, db);
  // The root: the object under the one row of its pictures.
  DataSet& root = sets.Component("QueryBasesMain");
  ASSERT_EQ(root.RecordCount(), 1);
  EXPECT_EQ(common::DecodeStoredText(root.FieldByName("NAME_OBJ").AsString()), "ТОВ Тест");
  EXPECT_EQ(root.FieldByName("DATA").DisplayText(), "2025-01-01");
  EXPECT_EQ(root.FieldByName("GENPLAN").AsString(), "plan.jpg");
  EXPECT_EQ(root.FieldByName("KARTA").AsString(), "map.bmp");
  EXPECT_EQ(root.FieldByName("REG_N_R").AsFloat(), 15);
  EXPECT_TRUE(root.FieldByName("POL_VOL").IsNull());  // a link holds nothing
  // The pollutants grouped by 2-TP code: the particles of sources 2 and 3
  // summed in their group.
  EXPECT_THAT(column("QueryBasesPolVolG", "GR_OBLIK_G"), ElementsAre("300100000", "400100000"));
  EXPECT_THAT(column("QueryBasesPolVolG", "NAME_SUBST"), ElementsAre("Частинки", "Азоту діоксид"));
  EXPECT_THAT(column("QueryBasesPolVolG", "VIBR_GOD"), ElementsAre("0.75", "2.5"));
  sets.Component("QueryBasesPolVolG").First();
  EXPECT_EQ(sets.Component("QueryBasesPolVolG").FieldByName("GR_OBLIK").DisplayText(), "03001");
  EXPECT_THAT(column("QueryBasesPolPotG", "V_PT_TG"), ElementsAre("2.5", "3.25"));
  // The salvo substances: source 1's nitrogen dioxide with its concentration.
  EXPECT_THAT(column("QueryBasesSalvoSub", "Z_IST"), ElementsAre("1"));
  EXPECT_THAT(column("QueryBasesSalvoSub", "V_ZALP"), ElementsAre("0.45"));
  EXPECT_THAT(column("QueryBasesSalvoSub", "V_Z_MG"), ElementsAre("450"));
  EXPECT_THAT(column("QueryBasesSalvoSub", "TIME"), ElementsAre("1.3"));
  // The permit conditions, one level each.
  EXPECT_THAT(column("QueryReq1", "TextMemo"), ElementsAre("Загальні умови"));
  EXPECT_THAT(column("QueryReq11", "TextMemo"), ElementsAre("Викиди не перевищують нормативів [т.9.2 (1.001)]"));
  EXPECT_THAT(column("QueryReq111", "TextMemo"), ElementsAre("Контроль"));
  EXPECT_THAT(column("QueryReq1111", "Code4"), ElementsAre("а"));
  // The main source's emission range and its allowed emissions.
  EXPECT_THAT(column("QueryBSrcRangeF", "ISTOCHN"), ElementsAre("1"));
  EXPECT_THAT(column("QueryBSrcRangeF", "NRASHOD"), ElementsAre("2.25"));
  EXPECT_THAT(column("QueryBSrcRangeF", "L"), ElementsAre("30"));
  EXPECT_THAT(column("QueryBSrcRangeAF", "SUBST"), ElementsAre("301"));
  EXPECT_THAT(column("QueryBSrcRangeAF", "GS"), ElementsAre("0.25"));
  sets.Component("QueryBSrcRangeAF").First();
  EXPECT_EQ(sets.Component("QueryBSrcRangeAF").FieldByName("TEND").DisplayText(), "2030-01-01");
  EXPECT_THAT(column("QueryBSrcRangeAFG", "NORM_GR"), ElementsAre("A"));
  EXPECT_THAT(column("QueryBSrcRangeAFG", "KGG"), ElementsAre("2500"));
  // The other sources: source 2 only.
  EXPECT_THAT(column("QuerySrcRangeF", "ISTOCHN"), ElementsAre("2"));
  EXPECT_THAT(column("QuerySrcRangeAF", "SUBST"), ElementsAre("2902"));
  // Calculated fields, by the routines bound to the data sets.
  EXPECT_THAT(column("QueryBasesSrcEmisAll", "_CLASS"), ElementsAre("3", "5", "4"));
  EXPECT_THAT(column("QueryBasesSrcEmisAll", "_L"), ElementsAre("30", "8", "2"));
  EXPECT_THAT(column("QueryBasesSalvoSub", "TIME_MIN"), ElementsAre("90"));
  EXPECT_THAT(column("QueryBasesSalvoSub", "TMU"), ElementsAre("хвилин"));
  EXPECT_THAT(column("QueryBasesSalvoSub", "PCOM"), ElementsAre("12 раз на рік"));
  EXPECT_THAT(column("QueryReq11", "Code"), ElementsAre("1.1"));
  EXPECT_THAT(column("QueryReq11", "ref"), ElementsAre("TN1.001"));
  EXPECT_THAT(column("QueryTechRange", "ref"), ElementsAre("TN1.001"));
  EXPECT_THAT(column("QueryTechRange", "doc_mark"), ElementsAre("Cement"));
  EXPECT_THAT(column("QueryBasesRegInfo", "R_TERMIN"), ElementsAre("7"));
  EXPECT_THAT(column("QueryFuel", "Fname"), ElementsAre("Газ природний"));
  EXPECT_THAT(column("QueryFuel", "Fmeas"), ElementsAre("тис. м3"));
}

// The filters the run sets on the evolving sources' query: organised by the
// Cyrillic or the Latin letter, a source's records of release by number;
// honoured by the record count, bookmarks and the walk.
TEST_F(OpenDataSets, FiltersOfTheEvolvingSources) {
  makeFixture(db);
  rt::data::Query& evo = sets.QueryComponent("QueryBasesEvo");
  evo.SetDatabaseName(db);
  evo.Open();
  ASSERT_EQ(evo.RecordCount(), 3);
  evo.SetFilter("TYPE_IST = 'О' OR TYPE_IST = 'O'");
  evo.SetFiltered(true);
  EXPECT_EQ(evo.RecordCount(), 2);
  std::vector<std::string> seen;
  for (evo.First(); !evo.Eof(); evo.Next()) seen.push_back(evo.FieldByName("code_pus").AsString());
  EXPECT_THAT(seen, ElementsAre("001", "002"));
  evo.SetFiltered(false);
  evo.SetFilter("");
  evo.Last();
  const rt::data::Bookmark third = evo.GetBookmark();
  evo.SetFilter("ISTVIBR = 3");
  evo.SetFiltered(true);
  EXPECT_EQ(evo.RecordCount(), 1);
  EXPECT_EQ(evo.FieldByName("TYPE_IST").AsString(), "Н");
  evo.GotoBookmark(third);
  EXPECT_EQ(evo.RecNo(), 1);
  evo.SetFilter("ISTVIBR = 1");
  EXPECT_EQ(evo.RecordCount(), 1);
  EXPECT_EQ(evo.FieldByName("code_pus").AsString(), "001");
  evo.SetFiltered(false);
  evo.SetFilter("");
  evo.GotoBookmark(third);
  EXPECT_EQ(evo.FieldByName("ISTVIBR").AsFloat(), 3);
  EXPECT_EQ(evo.RecNo(), 3);
}

// A database folder that the data-preparation program has made: the empty
// companion tables of the program folder, opened once by the program (the
// build's test-support program), with the run's working tables.
TEST_F(OpenDataSets, OnAnEmptyDatabaseMadeByTheDataPreparationProgram) {
  const std::string built = std::string(TARSA_BINARY_DIR) + "/demo-built";
  ASSERT_TRUE(fs::exists(built + "/EmptyDbf")) << "the build has no demo program folder";
  const std::string program = dir.path() + "/program";
  fs::copy(built, program, fs::copy_options::recursive);
  db = program + "/DATA/EMPTY";
  fs::create_directories(db);
  for (const auto& e : fs::directory_iterator(program + "/EmptyDbf")) fs::copy(e.path(), db + "/" + e.path().filename().string());
  // cp1251, as the programs read it.
  dir.put("program/KALDOR.INI", rt::text::fromUtf8("[FOLDERS]\r\nNSI=" + program + "/DATA/NSI\r\nDatabase=" + db + "\r\n",
                                                   rt::text::CodePage::CP1251));
  dir.put("program/settings.ini", "[PARADOX]\nLANGDRIVER=db866ru0\n\n[DBASE]\nLANGDRIVER=DBWINUS0\n");
  const rt::os::testing::ProgramRun opened = rt::os::testing::runMerged(
      {"env", "-u", "TARSA_PROGRAM_FOLDER", "-u", "TARSA_SETTINGS_FILE", "QT_QPA_PLATFORM=offscreen", PREP_OPEN_DATABASE_EXE,
       program});
  ASSERT_EQ(opened.status, 0) << "the data-preparation program did not open " << db << "\n" << opened.out;
  ASSERT_TRUE(fs::exists(db + "/DOZVIL/T9X.DB"));
  makeWorkingTables(db, program + "/DATA/NSI");
  openAll(sets, db);
  // The program makes the one-row tables of the object with their row, the
  // fuels and the periods of the dispersion results with theirs; a grouped
  // query with aggregates gives one row of nulls over no rows (the engine
  // treats an omissible set with one record of nulls as empty; a handler
  // may still compute fields of it).
  const std::set<std::string> grouped = {
      "QueryBasesPolVol", "QueryBasesPolVolG", "QueryBasesPolPot",  "QueryBasesPolPotG", "QueryBasesSrcEmisPol",
      "QueryBasesEvoPol", "QueryBasesGouEqPol", "QueryBasesUnorgPol", "QueryBal",          "QueryBasesSalvoSub",
      "QueryBSrcRangeF",  "QueryBSrcRangeAFG", "QueryBSrcRangeACFG", "QuerySrcRangeAFG",  "QuerySrcRangeACFG",
      "QueryAsset"};
  std::map<std::string, int> seeded;
  for (const DataSetDecl& d : sets.Decls()) {
    if (d.kind == DataSetKind::Source) continue;
    DataSet& ds = sets.Component(d.component);
    if (!grouped.count(d.component)) {
      if (ds.RecordCount() > 0) seeded[d.component] = ds.RecordCount();
      continue;
    }
    ASSERT_EQ(ds.RecordCount(), 1) << d.component;
    for (int i = 0; i < ds.FieldCount(); ++i) {
      if (ds.Fields(i).Kind() != rt::data::FieldKind::Data) continue;
      EXPECT_TRUE(ds.Fields(i).IsNull()) << d.component << " " << ds.Fields(i).FieldName();
    }
  }
  EXPECT_EQ(seeded, (std::map<std::string, int>{{"QueryBasesMain", 1},
                                                {"QueryBasesGeo", 1},
                                                {"QueryBasesAddr", 1},
                                                {"QueryDev", 1},
                                                {"QueryBasesCodes", 1},
                                                {"QuerySzz", 1},
                                                {"QueryFuel", 11},
                                                {"QueryEst", 1},
                                                {"QueryEstP", 2},
                                                {"QueryResume", 1},
                                                {"QueryBasesRegInfo", 1}}));
}

// The demo database as the data-preparation program leaves it after one
// open (the build's prepared demo), with the run's working tables.
TEST_F(OpenDataSets, OnThePreparedDemo) {
  const std::string prepared = std::string(TARSA_BINARY_DIR) + "/demo-prepared/DATA/DEMO";
  if (!fs::exists(prepared + "/DOZVIL/VIBR.DB")) GTEST_SKIP() << "no prepared demo in the build";
  fs::copy(prepared, db, fs::copy_options::recursive);
  makeWorkingTables(db, prepared + "/../NSI");
  openAll(sets, db);
  EXPECT_EQ(sets.Component("QueryBasesMain").RecordCount(), 1);
  EXPECT_EQ(sets.Component("QueryBasesSrcEmisAll").RecordCount(), 5);
  EXPECT_EQ(sets.Component("QueryBasesSrcEmis").RecordCount(), 4);
  EXPECT_EQ(sets.Component("QueryBasesSalvoSub").RecordCount(), 1);
  EXPECT_THAT(column("QueryReq1", "Code1"), ElementsAre("1", "2", "3"));
  EXPECT_THAT(column("QueryReq1111", "Code4"), ElementsAre("а", "б"));
  // Data set 13's condition, A and (B) or (C) as it stands, gives the rows
  // of A and (B or C) here: the second boiler's rows without a potential
  // join the first boiler's production and add nothing to its sums; methane
  // (marked 13.1) stays out.
  for (const char* component : {"QueryBasesPolPot", "QueryBasesPolPotG"}) {
    std::string text = sets.QueryComponent(component).SQL.Text();
    const std::string a = "where (not (S.V_PT_TG is null)) and (", b = " or(S.EXCL is null) GROUP";
    ASSERT_NE(text.find(a), std::string::npos);
    ASSERT_NE(text.find(b), std::string::npos);
    text.replace(text.find(b), b.size(), " or(S.EXCL is null)) GROUP");
    text.replace(text.find(a), a.size(), a + "(");
    EXPECT_EQ(rt::sql::defaultSession().execute(text, db).rows.size(),
              static_cast<size_t>(sets.Component(component).RecordCount()))
        << text;
  }
  EXPECT_EQ(sets.Component("QueryBasesPolPot").RecordCount(), 17);
}

using testing::countElements;

// The whole document of the database with a row on every chain: each data
// set's element repeated for its records under every parent record, its
// children filtered by the key lists of the links (numbers, texts, dates,
// a key left out when it is empty) on queries and in-memory sets.
class WholeDocument : public testing::Genrep {
 protected:
  std::string document(const DataSetChoice& choice) {
    if (!fs::exists(db + "/DOZVIL")) makeFixture(db);
    openAll(sets, db);
    sets.Register(XmlDataSets, choice);
    // The template of class 1 in the new format: every section there, as
    // the declared switch tags have it.
    return generate(DocumentTemplate(sets.Decls(), 1, true));
  }
  ~WholeDocument() override { sets.CloseAll(); }
  DocumentDataSets sets;
};

TEST_F(WholeDocument, BySubstanceOfEverySource) {
  const std::string doc = document({0, 0, 0});
  EXPECT_EQ(xmllint(), "");
  EXPECT_TRUE(CheckOutputBrackets());
  const std::pair<const char*, int> counts[] = {
      {"pollutanTVolume", 2}, {"potentialVolume", 2}, {"disp:srcEmission", 3}, {"srcEvolving", 3},
      {"salvoSrc", 1}, {"unorganizedSrc", 1}, {"gasCleanEquipUnits", 1},
      // 90 under 21; the substance of 47, 49, 51 and 53 in the wrapper that
      // the template holds for their variants by standards group.
      {"pollSubsT", 5},
      {"conditioN", 1}, {"req:requiremenT", 1}, {"casE", 1}, {"re:requiremenT", 1},
      {"basicSrcEmissionRange", 1}, {"srcEmissionRange", 1}, {"techEmissionRange", 1},
      // 47 under 46, 51 under 50, 87 under 86.
      {"allowedEmission", 3},
      // 48 under 47, 52 under 51; 88 keys its control by the allowed
      // emission's date, which its start date is not.
      {"emissionRangeControl", 2},
      {"normEmission", 3}, {"equipmentDesc", 1}, {"Regime", 1}, {"Deterioration", 1},
      {"accidentMeasures", 1}, {"accidentSubstInUse", 1}, {"accidentIdentifySubst", 1},
      {"accidentEmissionSubst", 1}, {"assetsFlowSchedule", 1}, {"assetsFlowStage", 2},
      {"unorganizedSrcEmissionRange", 0}, {"salvoSrcEmissionRange", 0}, {"visualProcDesc", 1}};
  for (const auto& [element, n] : counts) EXPECT_EQ(countElements(doc, element), n) << element;
  // Every source's emissions under it: srcEmissions of 14 (3 sources), of
  // 17 (3 sources of release), of 23 (source 3), of 22 (the salvo).
  EXPECT_EQ(countElements(doc, "srcEmissions"), 8);
}

TEST_F(WholeDocument, ByGroupAnd2TpCodeOfTheOrganisedSources) {
  const std::string doc = document({1, 1, 1});
  EXPECT_EQ(xmllint(), "");
  const std::pair<const char*, int> counts[] = {
      {"pollutanTVolume", 2}, {"potentialVolume", 2}, {"disp:srcEmission", 2},
      // 90 under 21; 84 under 47, 51 and 53; 83 under 49.
      {"pollSubsT", 5},
      {"allowedEmission", 3}, {"emissionRangeControl", 2}, {"normEmission", 3}};
  for (const auto& [element, n] : counts) EXPECT_EQ(countElements(doc, element), n) << element;
}

TEST_F(WholeDocument, OfThePreparedDemo) {
  const std::string prepared = std::string(TARSA_BINARY_DIR) + "/demo-prepared/DATA/DEMO";
  if (!fs::exists(prepared + "/DOZVIL/VIBR.DB")) GTEST_SKIP() << "no prepared demo in the build";
  fs::copy(prepared, db, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  makeWorkingTables(db, prepared + "/../NSI");
  const std::string doc = document({1, 0, 1});
  EXPECT_EQ(xmllint(), "");
  // Five sources, four of them organised, one salvo source; the emissions
  // of every source under it.
  EXPECT_EQ(countElements(doc, "disp:srcEmission"), 5);
  EXPECT_EQ(countElements(doc, "unorganizedSrc"), 1);
  EXPECT_EQ(countElements(doc, "salvoSrc"), 1);
  EXPECT_EQ(countElements(doc, "conditioN"), 3);
  EXPECT_EQ(countElements(doc, "req:requiremenT"), 5);
}

}  // namespace
}  // namespace xmlgen
