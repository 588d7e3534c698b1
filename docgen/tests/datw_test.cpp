// The data sets of TDataW over a small database folder made from the
// declared table layouts: each set's rows in order, its fields as declared,
// the links of the chapter sets and the calculated fields of the chapters.
#include "docgen/datw.h"
#include "docgen/tests/datasets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/layouts.h"
#include "common/storedtext.h"
#include "runtime/os/tests/tempdir.h"
#include "runtime/tables/table.h"
#include "runtime/text/datetime.h"
#include "runtime/text/strings.h"

namespace {

using docgen::TDataW;
using rt::data::Field;
using rt::data::FieldKind;
using rt::data::FieldType;
using rt::data::Query;
using rt::tables::Value;

// "K=V K='a b' K=" as (key, value) pairs; a value in single quotes may hold
// blanks.
std::vector<std::pair<std::string, std::string>> pairs(const std::string& text) {
  // A single forward scan: the cursor i skips blanks, takes the key up to "=", then the value, and
  // goes round again. "A= B='x y'" gives (A, "") and (B, "x y"). The rows put into the tables and
  // the rows expected from the sets both go through here, so they share one notation.
  std::vector<std::pair<std::string, std::string>> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    // Reached on trailing blanks; an empty text does not even enter the loop and yields no pairs.
    // fillTables uses that for DEV.DB, where the row "" becomes a record with no field set.
    if (i >= text.size()) break;
    const size_t eq = text.find('=', i);
    // A word without "=" is a slip in the case text itself, so it stops the test and shows the
    // text rather than dropping the word.
    if (eq == std::string::npos) throw std::logic_error("no = in " + text);
    // The key is whatever stands before the "=", blanks included. A value with a blank that was
    // not quoted spills into the next key: "A=x y B=1" gives the keys "A" and "y B", and looking
    // up the second fails.
    std::string key = text.substr(i, eq - i), value;
    i = eq + 1;
    // A quoted value runs to the next single quote, so it cannot contain one. Texts that need an
    // apostrophe use the typographic one, as in "об’єкта". A closing quote must follow.
    if (i < text.size() && text[i] == '\'') {
      const size_t close = text.find('\'', i + 1);
      value = text.substr(i + 1, close - i - 1);
      i = close + 1;
    } else {
      while (i < text.size() && text[i] != ' ') value += text[i++];
    }
    // Pairs keep the order they are written in. rowText and normalised both join fields in that
    // order, so an actual and an expected row can be compared as plain strings.
    out.emplace_back(key, value);
  }
  return out;
}

// Tables of the generator that no layout declares yet: the 2-TP groups at
// the root and the same-sources table in DOZVIL.
const std::map<std::string, std::vector<rt::tables::FieldDef>>& localTables() {
  using T = rt::tables::FieldType;
  // Keyed by the bare file name, without DOZVIL/, since fieldsOf looks tables up by baseName.
  // Built once and handed out by reference; the demo fixture walks the same map to add these
  // tables to its copy.
  static const std::map<std::string, std::vector<rt::tables::FieldDef>> tables = {
      {"2TP.DB",
       {{"SUBST", T::Float, 0, 0},
        {"GR_OBLIK", T::Float, 0, 0},
        {"GR_OBLIK_G", T::Float, 0, 0},
        {"NAME_OBLIK", T::String, 255, 0},
        {"NAME_OBLIK_M", T::Memo, 240, 0}}},
      {"TSAME.DB", {{"ISTOCHN", T::Float, 0, 0}, {"ISTOCHN_BASE", T::Float, 0, 0}}},
  };
  return tables;
}

// Every table a data set reads, by its place in the database folder.
const char* const kTables[] = {
    "OBJECT.DBF",         "PROM_PL.DBF",       "IST_Z_V.DBF",      "SUBSTAN.DBF",      "NSOSTAV.DB",
    "NSOST_VID.DB",       "2TP.DB",            "DOZVIL/OBJ.DB",    "DOZVIL/PRPL.DB",   "DOZVIL/OTH.DB",
    "DOZVIL/DEV.DB",      "DOZVIL/IND.DB",     "DOZVIL/PRO.DB",    "DOZVIL/PDC.DB",    "DOZVIL/BAL.DB",
    "DOZVIL/IEQ.DB",      "DOZVIL/EQ.DB",      "DOZVIL/EQR.DB",    "DOZVIL/MATER.DB",  "DOZVIL/VikPal.DB",
    "DOZVIL/FILES.DB",    "DOZVIL/GEO.DB",     "DOZVIL/SZZ.DB",    "DOZVIL/EST.DB",    "DOZVIL/SUB.DB",
    "DOZVIL/SUBA.DB",     "DOZVIL/BEST.DB",    "DOZVIL/MER.DB",    "DOZVIL/ZachNS.DB", "DOZVIL/ZAHC.DB",
    "DOZVIL/Kvart.DB",    "DOZVIL/APK.DB",     "DOZVIL/UmDozV.DB", "DOZVIL/REF.DB",    "DOZVIL/RESUME.DB",
    "DOZVIL/COM.DB",      "DOZVIL/IST.DB",     "DOZVIL/ISTV.DB",   "DOZVIL/VIBR.DB",   "DOZVIL/VIBRS.DB",
    "DOZVIL/ISTZV.DB",    "DOZVIL/CTRL.DB",    "DOZVIL/TN.DB",     "DOZVIL/T81.DB",    "DOZVIL/T9X.DB",
    "DOZVIL/T12.DB",      "DOZVIL/TSAME.DB",
};

// With no slash find_last_of gives npos, and npos + 1 wraps to 0, so "2TP.DB" comes back whole
// while "DOZVIL/T12.DB" becomes "T12.DB".
std::string baseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// A database folder with every table empty; rows are added by field name,
// values written as the layout files write them and text as shown (put
// into the stored form where the table holds it so).
class Database {
 public:
  // The DOZVIL folder has to exist before the tables in it are made. Creating the full list up
  // front lets a test open any data set, whether or not it has filled the tables the set joins.
  Database() {
    std::filesystem::create_directories(dir_ / "DOZVIL");
    // fieldsOf must know each name in kTables, either from localTables or from the declared
    // layouts. A new entry needs one of the two.
    for (const char* t : kTables) rt::tables::Table::create(dir_ / t, fieldsOf(t));
  }
  std::string path() const { return dir_.path(); }

  // Appends the rows to an existing table, so repeated calls for one table add to it. Keys are
  // matched to fields without regard to case, and an unknown key throws with the table's name,
  // which catches misspelt fields in the case data.
  void add(const std::string& table, const std::vector<std::string>& rows) {
    const std::vector<rt::tables::FieldDef> fields = fieldsOf(table);
    // Null for the tables of localTables, which have no layout. The choice of stored form below
    // depends on this.
    const common::Layout* layout = common::FindLayout(baseName(table));
    auto t = rt::tables::Table::open(dir_ / table, rt::tables::OpenMode::ReadWrite);
    for (const std::string& row : rows) {
      // The record has a slot for each field of the table. Fields the row does not name keep their
      // initial value, and the cases expect those as blanks: source 1's unit 002 has no ND, so
      // Query_6_3 shows "ND=".
      rt::tables::Record r(fields.size());
      for (const auto& [key, text] : pairs(row)) {
        size_t i = 0;
        while (i < fields.size() && !rt::text::equalsNoCase(fields[i].name, key)) ++i;
        if (i == fields.size()) throw std::logic_error(table + " has no field " + key);
        // A layout says field by field whether text is held in the stored form. Without one,
        // String fields are taken as stored and others are not, so NAME_OBLIK of 2TP.DB is encoded
        // while its memo NAME_OBLIK_M would be written as given.
        const bool stored = layout ? layout->stored(key) : fields[i].type == rt::tables::FieldType::String;
        r[i] = common::ParseValue(stored ? common::EncodeStoredText(text) : text, fields[i]);
      }
      // Rows land in the order they are listed. Several tables are filled out of order, so a set
      // that lost its ORDER BY would give its rows in the wrong sequence and fail.
      t->append(r);
    }
  }

 private:
  // The local definitions are tried first, then the declared layouts. The constructor and add both
  // come through here, so a table is filled with the same fields it was created with.
  static std::vector<rt::tables::FieldDef> fieldsOf(const std::string& table) {
    const std::string name = baseName(table);
    if (auto it = localTables().find(name); it != localTables().end()) return it->second;
    return common::GetLayout(name).fieldDefs();
  }
  TempDir dir_;
};

// A field's value as the cases write it: text decoded from the stored form,
// numbers in general form with ".", dates yyyy-mm-dd, empty for null.
std::string show(const Field& f) {
  // The kind of the value decides the format, not the declared type of the field. A null in a
  // numeric or date field therefore shows as an empty text and never as 0.
  const Value v = f.Value();
  switch (v.kind()) {
    case rt::tables::ValueKind::Null: return "";
    case rt::tables::ValueKind::String: return common::DecodeStoredText(v.asString());
    case rt::tables::ValueKind::Float: {
      char buf[64];
      // Twelve significant digits hide the rounding noise of summed doubles, so 0.1 + 0.1 reads
      // 0.2, and still print large codes in full: 100000000 does not turn into 1e+08.
      std::snprintf(buf, sizeof buf, "%.12g", v.asFloat());
      return buf;
    }
    case rt::tables::ValueKind::Integer: return std::to_string(v.asInteger());
    case rt::tables::ValueKind::Date: {
      const auto d = rt::text::decodeDate(v.asDate());
      char buf[16];
      // Zero padding keeps the text in the form used in the case rows, for example 2024-03-15. The
      // ten characters and the terminator fit the buffer.
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
      return buf;
    }
    default: return f.AsString();
  }
}

// Writes the current record only; moving the cursor is left to rowsOf. A value with a blank is put
// in quotes, exactly as normalised does for the expected side, so NAME_PUS='Котел 1' is equal on
// both.
std::string rowText(rt::data::DataSet& ds, const std::vector<std::string>& keys) {
  std::string row;
  for (const std::string& k : keys) {
    const std::string v = show(ds.FieldByName(k));
    row += (row.empty() ? "" : " ") + k + "=" + (v.find(' ') != std::string::npos ? "'" + v + "'" : v);
  }
  return row;
}

// The expected row itself tells which fields to read. A case thus checks just the fields it names,
// in the order it names them.
std::vector<std::string> keysOf(const std::string& row) {
  std::vector<std::string> keys;
  for (const auto& kv : pairs(row)) keys.push_back(kv.first);
  return keys;
}

// The rows of an open data set as the cases write them: each row with the
// fields its expected row names (rows beyond them with those of the last).
std::vector<std::string> rowsOf(rt::data::DataSet& ds, const std::vector<std::string>& expected) {
  // Walks the set from its first record and leaves the cursor at the end, so a caller that needs a
  // particular record afterwards has to move there itself.
  std::vector<std::string> out;
  for (ds.First(); !ds.Eof(); ds.Next()) {
    // Rows beyond the expected ones reuse the last expected row's fields: with two expected and
    // three found, the third is written with the fields of the second, and the lists then differ
    // in length with the extra row readable. The empty case is tested first because size() - 1
    // would wrap around.
    const size_t i = std::min(out.size(), expected.empty() ? 0 : expected.size() - 1);
    // With no expected row there are no field names to show, so an unexpected record appears as
    // "(a row)". Query_91_dum, which must give nothing, depends on this.
    out.push_back(expected.empty() ? std::string("(a row)") : rowText(ds, keysOf(expected[i])));
  }
  return out;
}

// The expected rows in the same form.
std::vector<std::string> normalised(const std::vector<std::string>& expected) {
  // Parsing and rewriting the expected rows removes differences of spelling: "A='x'  B=" becomes
  // "A=x B=". Only field names, values and their order count in the comparison.
  std::vector<std::string> out;
  for (const std::string& row : expected) {
    std::string line;
    for (const auto& [k, v] : pairs(row))
      line += (line.empty() ? "" : " ") + k + "=" + (v.find(' ') != std::string::npos ? "'" + v + "'" : v);
    out.push_back(line);
  }
  return out;
}

// Gives each test a fresh folder of empty tables and its own TDataW pointed at it. Tests that need
// rows call fillTables or fillChapters first and open the sets afterwards.
class DataW : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is handed over in two ways: as the generator's DBPath callback, and as the
    // database name of each query. The lambda holds this, which is fine while both members belong
    // to the same fixture.
    data.Generator.DBPath = [this] { return db.path(); };
    for (Query* q : data.Queries()) q->SetDatabaseName(db.path());
  }
  // Finds a set by the name written in the case lists. An unknown name throws with that name,
  // since returning null would crash the test without saying which case was wrong.
  Query& set(const std::string& name) {
    Query* q = data.FindQuery(name);
    if (!q) throw std::logic_error("no data set " + name);
    return *q;
  }
  // db is declared before data, so it is destroyed after it. Sets that a test leaves open, such as
  // Query_12_1ff, are gone before the folder's owner is.
  Database db;
  TDataW data;
};

using datasets::expectDeclaredFields;

// No rows are added, so this checks the SQL and the field declarations alone: each statement must
// run against the declared layouts, and what it returns must match its declared fields.
TEST_F(DataW, EveryDataSetOpensOnEmptyTablesWithItsDeclaredFields) {
  for (Query* q : data.Queries()) {
    SCOPED_TRACE(q->Name);
    // The assertion ends the test at the first set that fails to open, because the fields of an
    // unopened set could not be compared. SCOPED_TRACE puts the set's name into the message.
    ASSERT_NO_THROW(q->Open());
    expectDeclaredFields(*q);
    q->Close();
  }
  // Only the cash-flow table shows whatever columns its table has.
  data.QueryAPK.Open();
  // The loop above closed the set, so it is opened again. Its two columns come from the layout
  // APK.DB was created with.
  EXPECT_EQ(data.QueryAPK.FieldCount(), 2);
  EXPECT_EQ(data.QueryAPK.Fields(0).FieldName(), "DodPK");
}

}  // namespace

namespace {

// The database of the cases: three sources (1 organised and main with a
// Latin "O", 2 organised with a Cyrillic "О" and not main, 3 unorganised),
// two sources of release on source 1, an emission row marked "6.1 6.6", a
// substance with a group-level row in SUBA.DB, control rows on both sides of
// the flow window and with it blank, T9X rows with and without NORM_MG, the
// same-sources table and T12 rows matching a T9X row by TEND and by the
// three keys only.
void fillTables(Database& db) {
  db.add("DOZVIL/OBJ.DB", {"NAME_OBJ='ТОВ Світанок' DIRECTOR='Петренко П.П.' STATUS_R=Директор NAME_CITY=Бровари "
                           "DATA=2024-03-15 P_INDEX=7400 REGION='Київська обл.' STREET='вул. Лісова' HOUSE=5 "
                           "OFFICE=12 EDRPOU=12345678 TEL=123 TEL2=456 EMAIL=a@b RP='Іваненко І.І.'"});
  // One record with nothing in it. QueryTitle must still give its single row, with FIO_DEV blank,
  // when the developer's data is not filled in.
  db.add("DOZVIL/DEV.DB", {""});
  db.add("DOZVIL/PDC.DB", {"NAME_PROD=Цегла QUON_PROD=1000 SI_PROD=шт"});
  db.add("DOZVIL/MATER.DB", {"MATNAME=Глина QUON_SM=50 SI_SM=т STORAGE=Склад DESTIN=Виробництво DOC=Паспорт"});
  db.add("DOZVIL/VikPal.DB", {"TypePal='Газ (тис. м3)' YearVik=100"});
  db.add("DOZVIL/GEO.DB", {"GRADLA=50 MINLA=30 SECLA=15 GRADLO=30 MINLO=45 SECLO=0"});
  // The limits differ from those in CTRL.DB, which shows where a set takes them from. For source 3
  // and substance 301, Query_9_1_full gives 100, the GDV here, and Query_91_sub gives 40, the GDV
  // of CTRL.DB. The EXCL marks "5.3 6.5" take 2902 out of Query_5_3 and Query_6_5.
  db.add("DOZVIL/SUB.DB",
         {"SUBST=301 GR_OBLIK=3 NAME_SUBST='Азоту діоксид' KAT=C PDK=0.2 POROG=1 GDV=100 RASHOD1=100 RASHOD2=1000",
          "SUBST=410 NAME_SUBST=Метан KAT=O PDK=0 POROG=5 GDV=20 RASHOD1=0 RASHOD2=2000",
          "SUBST=2902 GR_OBLIK=1000 NAME_SUBST='Тверді частинки' KAT=D OBUV=0.5 POROG=2 GDV=50 RASHOD1=500 "
          "RASHOD2=0 EXCL='5.3 6.5'",
          "SUBST=123 NAME_SUBST=Залізо QUAL=1 KAT=O", "SUBST=337 GR_OBLIK=3 NAME_SUBST='Вуглецю оксид' OBUV=3 KAT=C",
          "SUBST=555 NAME_SUBST=Інша KAT=O"});
  // 301 and 410 are their own group, but 2902 belongs to 2900. The sets ending in _gr must
  // therefore show 2900 with the group's name where their ungrouped counterparts show 2902.
  db.add("DOZVIL/SUBA.DB",
         {"SUBST=301 SUBST_N=301 GR_OBLIK=3 NAME_SUBST='Азоту діоксид' SUBST_GR=301 NAME_SUBST_GR='Азоту діоксид' "
          "GR_OBLIK_GR=3",
          "SUBST=410 SUBST_N=410 NAME_SUBST=Метан SUBST_GR=410 NAME_SUBST_GR=Метан",
          "SUBST=2902 SUBST_N=2902 GR_OBLIK=1000 NAME_SUBST='Тверді частинки' SUBST_GR=2900 "
          "NAME_SUBST_GR='Суспендовані частинки' GR_OBLIK_GR=1000"});
  // Source 3 has no diameter and no flow, and it is expected with blanks in Query_6_3 (D= RASH=)
  // rather than being dropped by a join.
  db.add("DOZVIL/IST.DB",
         {"ISTOCHN=1 PROM_PL=1 NAME_IST=Котельня TYPE_IST=O BASE_IST=O MODEL=444 L=30 ND=1 X_1=10 Y_1=20 X_2=0 "
          "Y_2=0 NRASHOD=2.5 T=120 NSPEED=3 ANGLE=0 SAMPL=Точка",
          "ISTOCHN=2 PROM_PL=1 NAME_IST='Фарбувальна дільниця' TYPE_IST=О MODEL=444 L=12 ND=0.5 NRASHOD=1.2",
          "ISTOCHN=3 PROM_PL=2 NAME_IST='Склад вугілля' TYPE_IST=Н MODEL=555"});
  // Source 1 has two units that belong to different productions, so its emissions must be split
  // between P1 and P2. Sources 2 and 3 have one unit each.
  db.add("DOZVIL/ISTV.DB",
         {"ISTOCHN=1 VENT=1 CODE_PUS=001 NAME_PUS='Котел 1' CODE_PRO=P1 RASHOD=1.5 T=110 ND=0.4 NSPEED=2 SAMPL=А",
          "ISTOCHN=1 VENT=1 CODE_PUS=002 NAME_PUS='Котел 2' CODE_PRO=P2 RASHOD=1 T=100",
          "ISTOCHN=2 VENT=1 CODE_PUS=003 NAME_PUS='Камера фарбування' CODE_PRO=P1",
          "ISTOCHN=3 VENT=1 CODE_PUS=004 NAME_PUS='Відкритий склад' CODE_PRO=P2"});
  // The TCODE values 12 and 3 tell a numeric order from a textual one: Query_13_2S must give 3
  // before 12, while as text "12" would come first.
  db.add("DOZVIL/PRO.DB", {"CODE_PRO=P1 TCODE=12 TNAME='Виробництво цегли' INDUST=Будматеріали EQGROUP=Печі",
                           "CODE_PRO=P2 TCODE=3 TNAME=Теплопостачання INDUST=Будматеріали"});
  // VIBR_GOD doubles from row to row (1, 2, 4, 8, 16, 32), so a sum reveals which rows went into
  // it: 301 gives 1 + 4 + 16 = 21, and the total 55 is the sum without the 8 of the row marked
  // "6.1 6.6". FC and MAX_FC differ for the same reason: MAX_FC of Query_6_2_pro shows 50, that of
  // Query_6_3 shows 60. The last three rows have no V_PUS_05, so Query_6_3 leaves their VIBR_05
  // blank although the table's VIBR_05 is filled.
  db.add("DOZVIL/VIBR.DB",
         {"ISTOCHN=1 VENT=1 CODE_PUS=001 SUBST=301 VIBR_05=0.1 V_05_TG=0.5 V_05_KG=0.36 VIBR_GOD=1 V_PT_TG=1.5 "
          "FC=50 MAX_FC=60 V_PUS_05=0.1 V_PUS_KG=0.36",
          "ISTOCHN=1 VENT=1 CODE_PUS=002 SUBST=2902 VIBR_05=0.2 V_05_TG=0.7 V_05_KG=0.72 VIBR_GOD=2 V_PT_TG=2.5 "
          "FC=30 MAX_FC=35 V_PUS_05=0.2 V_PUS_KG=0.72 EXCL=13.2",
          "ISTOCHN=2 VENT=1 CODE_PUS=003 SUBST=301 VIBR_05=0.5 V_05_TG=1 V_05_KG=1.8 VIBR_GOD=4 V_PT_TG=4.5 FC=20 "
          "MAX_FC=25 V_PUS_05=0.5 V_PUS_KG=1.8",
          "ISTOCHN=3 VENT=1 CODE_PUS=004 SUBST=410 VIBR_05=0.3 V_05_TG=2 V_05_KG=1.08 VIBR_GOD=8 V_PT_TG=8.5 "
          "EXCL='6.1 6.6'",
          "ISTOCHN=3 VENT=1 CODE_PUS=004 SUBST=301 VIBR_05=0.05 V_05_TG=0.1 V_05_KG=0.18 VIBR_GOD=16 V_PT_TG=16.5",
          "ISTOCHN=2 VENT=1 CODE_PUS=003 SUBST=410 VIBR_05=0.4 V_05_TG=3 V_05_KG=1.44 VIBR_GOD=32"});
  // There is no total for source 1 with 410 or for source 3 with 2902, so Query_91_sub shows
  // VIBR_GS_F blank for them. Some V_05_KG differ from VIBR.DB, 0.3 here against 0.72 there for
  // source 1 and 2902, which shows which table a set reads.
  db.add("DOZVIL/VIBRS.DB", {"ISTOCHN=1 SUBST=301 VIBR_05=0.1 V_05_KG=0.36", "ISTOCHN=1 SUBST=2902 VIBR_05=0.2 V_05_KG=0.3",
                             "ISTOCHN=2 SUBST=301 VIBR_05=0.5 V_05_KG=1.8", "ISTOCHN=2 SUBST=410 VIBR_05=0.4 V_05_KG=1.44",
                             "ISTOCHN=3 SUBST=301 VIBR_05=0.05 V_05_KG=0.1"});
  // Against the emission totals of VIBRS.DB in grams: source 1's 301 at 360 lies within 100 to
  // 1000, its 2902 at 300 is below 500, and source 2's 301 at 1800 is above 200. The first belongs
  // to Query_92_sub, the other two to Query_92_inf. Source 3's 301 has a blank window and appears
  // in neither.
  db.add("DOZVIL/CTRL.DB",
         {"ISTOCHN=1 SUBST=301 ZGS=0.1 ZGDV=50 GDV=100 RASHOD1=100 RASHOD2=1000 TBEGIN=2025-01-01 TEND=2030-12-31 "
          "PERIOD='1 раз на рік' PER=щокварталу METOD=Інструментальний SAMPL=Точка ZGDV2=45 ZGS2=0.09 "
          "TBEGIN2=2027-01-01 TEND2=2035-12-31",
          "ISTOCHN=1 SUBST=2902 ZGS=0.1 ZGDV=20 GDV=50 RASHOD1=500 RASHOD2=0",
          "ISTOCHN=2 SUBST=301 ZGS=0.5 ZGDV=30 GDV=80 RASHOD1=0 RASHOD2=200 PERIOD='1 раз на рік'",
          "ISTOCHN=2 SUBST=410 ZGS=0.3 ZGDV=10", "ISTOCHN=3 SUBST=301 ZGS=0.05 ZGDV=5 GDV=40",
          "ISTOCHN=3 SUBST=2902 ZGS=0.2 GDV=30 RASHOD1=100 RASHOD2=200", "ISTOCHN=1 SUBST=410 ZGS=1 ZGDV=15 GDV=20"});
  db.add("NSOSTAV.DB", {"ISTOCHN=1 SUBST=301 VENT=1"});
  // Two rows for the same VENT and SUBST double what Query_9_1_full sums for source 1 and 301: 50
  // becomes 100, the limit 100 becomes 200 and 0.1 becomes 0.2.
  db.add("NSOST_VID.DB", {"VENT=1 SUBST=301 CODE_PUS=001", "VENT=1 SUBST=301 CODE_PUS=002"});
  // Only unit 001 has a row here, so Query_6_3 fills TNSUB for that unit and leaves it blank for
  // the others.
  db.add("DOZVIL/TN.DB", {"ISTOCHN=1 CODE_PUS=001 SUBST=301 TNORM=80 DOC_NUM=5 FUEL=Газ"});
  // NORM_KG holds a dash as text, and Query_8_1f must pass it on as it stands.
  db.add("DOZVIL/T81.DB", {"ISTOCHN=1 SUBST=301 NAME_SUBST='Азоту діоксид' KG_GOD=0.36 MG_M3=50 NORM_MG=100 NORM_KG=- "
                           "ISNORM=так"});
  // NORM_MG comes as a positive number, as 0 and blank. For the sources that are not main, 0
  // counts like a blank: source 2's 2902 and source 3's 301 go to Query_92_inff, and just the row
  // with 90 goes to Query_92_subf. For the main source 1, Query_91_subf keeps both rows, with or
  // without a limit.
  db.add("DOZVIL/T9X.DB",
         {"BASE_IST=O ISTOCHN=1 GR_OBLIK=3 SUBST=301 NAME_SUBST='Азоту діоксид' MG_M3=50 GS=0.1 NORM_MG=100 "
          "NORM_GR='Азоту діоксид' TEND=2030-12-31 H=30 RASHOD=2.5 X=10 Y=20",
          "BASE_IST=O ISTOCHN=1 SUBST=410 NAME_SUBST=Метан GS=0.3 COMMENT='без нормативу' H=30 RASHOD=2.5 X=10 Y=20",
          "ISTOCHN=2 GR_OBLIK=3 SUBST=301 NAME_SUBST='Азоту діоксид' MG_M3=40 GS=0.5 NORM_MG=90 NORM_GR=Сума "
          "TEND=2029-06-30",
          "ISTOCHN=2 GR_OBLIK=1000 SUBST=2902 NAME_SUBST='Тверді частинки' GS=0.2 NORM_MG=0 TEND=2029-06-30",
          "BASE_IST=Н ISTOCHN=3 SUBST=301 NAME_SUBST='Азоту діоксид' GS=0.05"});
  // Source 3 is filed under base source 2. Query_9_2Sf therefore names 2 alone, and Query_9_2Sfm
  // lists 2 and 3 as the members of that base.
  db.add("DOZVIL/TSAME.DB", {"ISTOCHN=1 ISTOCHN_BASE=1", "ISTOCHN=2 ISTOCHN_BASE=2", "ISTOCHN=3 ISTOCHN_BASE=2"});
  // The first TEND equals that of the matching T9X row, the second (2028-01-01) does not equal
  // 2029-06-30. In Query_12_1f the first row thus fills V_MG_M3_ and V_MG_M3__ with 50, the second
  // leaves V_MG_M3_ blank and finds 40 for V_MG_M3__.
  db.add("DOZVIL/T12.DB",
         {"ISTOCHN=1 GR_OBLIK=3 SUBST=301 NAME_SUBST='Азоту діоксид' PERIOD='1 раз на рік' METOD=Інстр SAMPL=Т1 "
          "TBEGIN=2025-01-01 TEND=2030-12-31",
          "ISTOCHN=2 GR_OBLIK=3 SUBST=301 NAME_SUBST='Азоту діоксид' TBEGIN=2025-01-01 TEND=2028-01-01"});
  // The sets ending in g replace a substance's code by GR_OBLIK_G, so 301 is expected as 300000
  // and 2902 as 100000000. The row for 1000 has no SUBST, so 2902 can be tied to it by GR_OBLIK
  // and not by its code.
  db.add("2TP.DB", {"SUBST=301 GR_OBLIK=3 GR_OBLIK_G=300000 NAME_OBLIK='Азоту діоксид'",
                    "GR_OBLIK=1000 GR_OBLIK_G=100000000 NAME_OBLIK='Тверді частинки'",
                    "SUBST=410 GR_OBLIK_G=410 NAME_OBLIK=Метан"});
  db.add("IST_Z_V.DBF", {"Z_IST=1 SUBST=301 V_ZALP=2 PERIOD=4 TIME=0.3 V_Z_GOD=0.01", "Z_IST=1 SUBST=9999 V_ZALP=1",
                         "Z_IST=2 SUBST=2902 V_ZALP=3", "Z_IST=1 SUBST=410 V_ZALP=1.5"});
  // Just 301 has a concentration, so Query_6_5 must show V_Z_MG=150 for it and keep 410 with a
  // blank.
  db.add("DOZVIL/ISTZV.DB", {"Z_IST=1 SUBST=301 V_Z_MG=150"});
  db.add("SUBSTAN.DBF", {"SUBST=301 NAME_SUBST='Азоту діоксид'"});
  db.add("DOZVIL/BEST.DB", {"CODE_PRO=P2 CODE=1 NAME=Пальник COST=10 EFF=5"});
  db.add("DOZVIL/ZAHC.DB", {"NS='Заходи НС' BEST=Найкращі ZAH=Інші"});
  // MEROPR of Query_10_1 is taken from NAMEB: the first row has both names and the longer one is
  // expected. The rows come back in TCODE order, P2 (3) before P1 (12), the reverse of how they
  // are added.
  db.add("DOZVIL/MER.DB", {"CODE_PRO=P1 ISTOCHN=2 NAME=Фільтр NAMEB='Встановлення фільтра' TERMIN='2026, 2' COST=100 "
                           "EFF=30",
                           "CODE_PRO=P2 ISTOCHN=1 NAMEB=Ремонт"});
  db.add("DOZVIL/ZachNS.DB", {"NebOb='Викид газу' Misce=Котельня NRName=Метан NRMasa=5 NRMasaU=т NRKateg=І "
                              "Ident=Датчик ZabRech=301"});
  db.add("DOZVIL/APK.DB", {"DodPK='Пункт 1' Poch=10"});
  db.add("DOZVIL/Kvart.DB", {"Number1=I Year1=2024 Number2=IV Year2=2025"});
}

// One data set with its expected rows. A row names the fields to check, and "KEY=" demands a
// blank. An empty list means the set must give no rows at all.
struct Case {
  const char* set;
  std::vector<std::string> rows;
};

// Rows are compared in order and in number, so a missing, extra or misplaced row fails the case.
// Within one source, substances come as 410, 301, 2902, which follows GR_OBLIK (blank, 3, 1000)
// and not the codes. Totals can be checked by hand from fillTables: SUM_POROG of
// Query_6_1_FULL_SUMMA is 5 + 1 + 2 = 8, one threshold for each substance and not one for each
// emission row.
const Case kTableCases[] = {
    {"QueryTitle", {"NAME_OBJ='ТОВ Світанок' FIO_ISP= STATUS_R=Директор FIO_DEV= DATA=2024-03-15 DATA2=2024-03-15"}},
    {"Query_2_1", {"NAME_PROD=Цегла QUON_PROD=1000 SI_PROD=шт"}},
    {"Query_4_1", {"NAME_SM=Глина QUON_SM=50 STORAGE=Склад DESTIN=Виробництво SI_SM=т DOC=Паспорт"}},
    {"QueryFuel", {"TypePal='Газ (тис. м3)' YearVik=100 Kalor="}},
    {"QueryGeo", {"GRADLA=50 MINLA=30 SECLA=15 GRADLO=30 MINLO=45 SECLO=0"}},
    // 2902 is excluded, 123 and 410 (PDK 0) have no limit: the filter.
    {"Query_5_3", {"SUBST=301 GDK=0.2 OBUV=", "SUBST=337 GDK= OBUV=3"}},
    // Methane's "6.1 6.6" row is left out, its other row is in.
    {"Query_6_1_FULL",
     {"SUBST=410 NAME_SUBST=Метан POROG=5 GR_OBLIK= VIBR_FACT=32 VIBR_POTEN=",
      "SUBST=301 NAME_SUBST='Азоту діоксид' POROG=1 GR_OBLIK=3 VIBR_FACT=21 VIBR_POTEN=22.5",
      "SUBST=2902 NAME_SUBST='Тверді частинки' POROG=2 GR_OBLIK=1000 VIBR_FACT=2 VIBR_POTEN=2.5"}},
    {"Query_6_1_GR_1", {"SUBST=301 VIBR_FACT=21"}},
    {"Query_6_1_GR_2", {"SUBST=2902 VIBR_FACT=2"}},
    {"Query_6_1_GR_3", {"SUBST=410 VIBR_FACT=32"}},
    {"Query_6_1_GR_4", {"SUBST=410 VIBR_FACT=32"}},
    {"Query_6_1_FULL_SUMMA", {"VIBR_FACT=55 VIBR_POTEN=25 SUM_POROG=8"}},
    {"Query_6_1_GR_1_SUMMA", {"VIBR_FACT=21 VIBR_POTEN=22.5 SUM_POROG=1"}},
    {"Query_6_1_GR_3_SUMMA", {"VIBR_FACT=32 VIBR_POTEN= SUM_POROG=5"}},
    {"Query_6_1_FULLg",
     {"SUBST=410 NAME_SUBST=Метан GR_OBLIK= POROG=5 VIBR_FACT=32",
      "SUBST=301 NAME_SUBST='Азоту діоксид' GR_OBLIK=3 POROG=1 VIBR_FACT=21",
      "SUBST= NAME_SUBST='Тверді частинки' GR_OBLIK=1000 POROG=2 VIBR_FACT=2"}},
    // The "6.1 6.6" row is in table 6.2.
    {"Query_6_2_pro",
     {"ISTOCHN=1 CODE_PRO=3 NAME_PRO_0=Теплопостачання SUBST=2902 VIBR_05=0.2 V_05_KG=0.72 MAX_FC=30 TYPE_IST=O",
      "ISTOCHN=1 CODE_PRO=12 NAME_PRO_0='Виробництво цегли' SUBST=301 VIBR_05=0.1 V_05_KG=0.36 MAX_FC=50 TYPE_IST=O",
      "ISTOCHN=2 CODE_PRO=12 NAME_PRO_0='Виробництво цегли' SUBST=410 VIBR_05=0.4 V_05_KG=1.44 MAX_FC= TYPE_IST=О",
      "ISTOCHN=2 CODE_PRO=12 NAME_PRO_0='Виробництво цегли' SUBST=301 VIBR_05=0.5 V_05_KG=1.8 MAX_FC=20 TYPE_IST=О",
      "ISTOCHN=3 CODE_PRO=3 NAME_PRO_0=Теплопостачання SUBST=410 VIBR_05=0.3 V_05_KG=1.08 MAX_FC= TYPE_IST=Н",
      "ISTOCHN=3 CODE_PRO=3 NAME_PRO_0=Теплопостачання SUBST=301 VIBR_05=0.05 V_05_KG=0.18 MAX_FC= TYPE_IST=Н"}},
    {"Query_6_2_pro_add",
     {"ISTOCHN=1 CODE_PUS=001 NAME_PUS='Котел 1' CODE_PRO=P1", "ISTOCHN=1 CODE_PUS=002 NAME_PUS='Котел 2' CODE_PRO=P2",
      "ISTOCHN=2 CODE_PUS=003 NAME_PUS='Камера фарбування' CODE_PRO=P1",
      "ISTOCHN=3 CODE_PUS=004 NAME_PUS='Відкритий склад' CODE_PRO=P2"}},
    {"Query_6_3",
     {"ISTOCHN=1 CODE_PUS=001 D=1 RASH=2.5 NRASHOD=2.5 RASHOD=1.5 ND=0.4 SUBST=301 TNSUB=301 VIBR_05=0.1 MAX_FC=60",
      "ISTOCHN=1 CODE_PUS=002 D=1 RASH=2.5 NRASHOD=2.5 RASHOD=1 ND= SUBST=2902 TNSUB= VIBR_05=0.2 MAX_FC=35",
      "ISTOCHN=2 CODE_PUS=003 D=0.5 RASH=1.2 NRASHOD=1.2 RASHOD= ND= SUBST=410 TNSUB= VIBR_05= MAX_FC=",
      "ISTOCHN=2 CODE_PUS=003 D=0.5 RASH=1.2 NRASHOD=1.2 RASHOD= ND= SUBST=301 TNSUB= VIBR_05=0.5 MAX_FC=25",
      "ISTOCHN=3 CODE_PUS=004 D= RASH= NRASHOD= RASHOD= ND= SUBST=410 TNSUB= VIBR_05= MAX_FC=",
      "ISTOCHN=3 CODE_PUS=004 D= RASH= NRASHOD= RASHOD= ND= SUBST=301 TNSUB= VIBR_05= MAX_FC="}},
    // 9999 is not in SUBA, 2902 is excluded from 6.5.
    {"Query_6_5",
     {"Z_IST=1 SUBST=410 GR_OBLIK= V_ZALP=1.5 V_Z_MG=",
      "Z_IST=1 SUBST=301 GR_OBLIK=3 V_ZALP=2 PERIOD=4 TIME=0.3 V_Z_GOD=0.01 V_Z_MG=150"}},
    // Only the unorganised source, without its "6.1 6.6" row.
    {"Query_6_6",
     {"PROM_PL=2 ISTOCHN=3 NAME_I='Склад вугілля' TYPE_IST=Н CODE_PRO=3 NAME_PRO=Теплопостачання SUBST=301 "
      "V_F_GS=0.05 V_05_KG=0.18"}},
    {"QueryBest", {"CODE=1 NAME=Пальник COST=10 EFF=5 CODE_PRO=3"}},
    {"Query_Com", {"NS='Заходи НС' BEST=Найкращі ZAH=Інші"}},
    {"Query_8_1",
     {"CODE_PRO=3 ISTOCHN=1 SUBST=2902 NORM_MG_M3=50 RASHOD1=500 RASHOD2=0 VIBR_GS=0.2 V_05_KG=0.72 FACT_MG_M3=30",
      "CODE_PRO=12 ISTOCHN=1 SUBST=301 NORM_MG_M3=100 RASHOD1=100 RASHOD2=1000 VIBR_GS=0.1 V_05_KG=0.36 FACT_MG_M3=50",
      "CODE_PRO=12 ISTOCHN=2 SUBST=410 NORM_MG_M3= RASHOD1= RASHOD2= VIBR_GS=0.4 V_05_KG=1.44 FACT_MG_M3=",
      "CODE_PRO=12 ISTOCHN=2 SUBST=301 NORM_MG_M3=80 RASHOD1=0 RASHOD2=200 VIBR_GS=0.5 V_05_KG=1.8 FACT_MG_M3=20"}},
    {"Query_8_1f",
     {"ISTOCHN=1 GR_OBLIK=301 NAME_VIBR='Азоту діоксид' FACT_KG_GOD=0.36 FACT_MG_M3=50 NORM_MG_M3=100 NORM_KG_GOD=- "
      "ISNORM=так"}},
    {"Query_8_1_TN", {"istochn=1 code_pus=001 subst=301 tnorm=80 doc_num=5 fuel=Газ name_pus='Котел 1' gr_oblik=3 "
                      "name_subst='Азоту діоксид' max_fc=60"}},
    {"Query_9_1Sf", {"ISTOCHN=1 X_1=10 Y_1=20 NRASHOD=2.5 L=30 NAME_I=Котельня"}},
    {"Query_91_subf",
     {"ISTOCHN=1 NAME_VIBR='Азоту діоксид' GR_OBLIK='Азоту діоксид' F_MG=50 FACT_G_S=0.1 NORM_MG=100 TERMIN=2030-12-31",
      "ISTOCHN=1 NAME_VIBR=Метан GR_OBLIK= F_MG= FACT_G_S=0.3 NORM_MG= TERMIN="}},
    {"Query_91_inff", {"ISTOCHN=1 COMMENT='без нормативу'"}},
    // Base source 1 is a main source.
    {"Query_9_2Sf", {"ISTOCHN=2"}},
    {"Query_9_2Sfm",
     {"ISTOCHN=2 ISTOCHN_BASE=2 NAME_I='Фарбувальна дільниця'", "ISTOCHN=3 ISTOCHN_BASE=2 NAME_I='Склад вугілля'"}},
    {"Query_92_subf", {"ISTOCHN=2 NAME_VIBR='Азоту діоксид' GR_OBLIK=Сума F_MG=40 NORM_MG=90 TERMIN=2029-06-30"}},
    {"Query_92_inff",
     {"ISTOCHN=2 NAME_VIBR='Тверді частинки' FACT_G_S=0.2 TERMIN=2029-06-30",
      "ISTOCHN=3 NAME_VIBR='Азоту діоксид' FACT_G_S=0.05 TERMIN="}},
    {"Query_9_2Sfn",
     {"ISTOCHN=1 CODE_PUS=001 VENT=1 NAME_PUS='Котел 1'", "ISTOCHN=1 CODE_PUS=002 VENT=1 NAME_PUS='Котел 2'",
      "ISTOCHN=2 CODE_PUS=003 VENT=1 NAME_PUS='Камера фарбування'",
      "ISTOCHN=3 CODE_PUS=004 VENT=1 NAME_PUS='Відкритий склад'"}},
    {"Query_9_1S", {"ISTOCHN=1 X_1=10 Y_1=20 RASHOD=2.5 L=30 NRASHOD=2.5"}},
    {"Query_9_2S", {"ISTOCHN=2"}},
    // Sums over the joined rows: source 1's 301 meets two rows of the
    // vent-share tables.
    {"Query_9_1_full",
     {"ISTOCHN=1 SUBST=410 TERMIN= VIBR_MG=15 NORM_MG_M3=20 VIBR_GS=1",
      "ISTOCHN=1 SUBST=301 TERMIN=2030-12-31 VIBR_MG=100 NORM_MG_M3=200 VIBR_GS=0.2",
      "ISTOCHN=1 SUBST=2902 TERMIN= VIBR_MG=20 NORM_MG_M3=50 VIBR_GS=0.1",
      "ISTOCHN=2 SUBST=410 TERMIN= VIBR_MG=10 NORM_MG_M3=20 VIBR_GS=0.3",
      "ISTOCHN=2 SUBST=301 TERMIN= VIBR_MG=30 NORM_MG_M3=100 VIBR_GS=0.5",
      "ISTOCHN=3 SUBST=301 TERMIN= VIBR_MG=5 NORM_MG_M3=100 VIBR_GS=0.05",
      "ISTOCHN=3 SUBST=2902 TERMIN= VIBR_MG= NORM_MG_M3=50 VIBR_GS=0.2"}},
    {"Query_9_2_full",
     {"ISTOCHN=1 SUBST=410", "ISTOCHN=1 SUBST=301", "ISTOCHN=1 SUBST=2902", "ISTOCHN=2 SUBST=410",
      "ISTOCHN=2 SUBST=301", "ISTOCHN=3 SUBST=301", "ISTOCHN=3 SUBST=2902"}},
    // The three windows: 301 between 100 and 1000 g/h, 2902 at least 500,
    // 410 at most 2000 (ZGS x 3600: 360 and 180 in, 1800 out; 720 in, 360
    // out; 1080 in, 3600 out).
    {"Query_9_1_rang",
     {"ISTOCHN=1 SUBST=301 VIBR_GS=0.2", "ISTOCHN=2 SUBST=410 VIBR_GS=0.3", "ISTOCHN=3 SUBST=301 VIBR_GS=0.05",
      "ISTOCHN=3 SUBST=2902 VIBR_GS=0.2"}},
    {"Query_9_2_rang",
     {"ISTOCHN=1 SUBST=301", "ISTOCHN=2 SUBST=410", "ISTOCHN=3 SUBST=301", "ISTOCHN=3 SUBST=2902"}},
    // The rest, of the organised sources only.
    {"Query_9__rang",
     {"ISTOCHN=1 NAME_SUBST=Метан FACT_G_S=1", "ISTOCHN=1 NAME_SUBST='Тверді частинки' FACT_G_S=0.1",
      "ISTOCHN=2 NAME_SUBST='Азоту діоксид' FACT_G_S=0.5"}},
    {"Query_91_sub",
     {"ISTOCHN=1 SUBST=410 VIBR_GS=1 N_MG_M3=20 VIBR_GS_F= V_05_KG=",
      "ISTOCHN=1 SUBST=301 VIBR_MG=50 VIBR_GS=0.1 N_MG_M3=100 RASHOD1=100 RASHOD2=1000 VIBR_GS_F=0.1 V_05_KG=0.36 "
      "T=2030-12-31 VIBR_MG2=45 VIBR_GS2=0.09 T2=2035-12-31",
      "ISTOCHN=1 SUBST=2902 VIBR_GS=0.1 N_MG_M3=50 VIBR_GS_F=0.2 V_05_KG=0.3",
      "ISTOCHN=2 SUBST=410 VIBR_GS=0.3 N_MG_M3= VIBR_GS_F=0.4 V_05_KG=1.44",
      "ISTOCHN=2 SUBST=301 VIBR_GS=0.5 N_MG_M3=80 VIBR_GS_F=0.5 V_05_KG=1.8",
      "ISTOCHN=3 SUBST=301 VIBR_GS=0.05 N_MG_M3=40 VIBR_GS_F=0.05 V_05_KG=0.1",
      "ISTOCHN=3 SUBST=2902 VIBR_GS=0.2 N_MG_M3=30 VIBR_GS_F= V_05_KG="}},
    // The limit does not apply: below RASHOD1, above RASHOD2, no GDV. With
    // the window blank or no emission total, neither this set nor the next.
    {"Query_91_inf",
     {"ISTOCHN=1 SUBST=2902 N_MG_M3=50 RASHOD1=500 V_05_KG=0.3", "ISTOCHN=2 SUBST=410 N_MG_M3= V_05_KG=1.44",
      "ISTOCHN=2 SUBST=301 N_MG_M3=80 RASHOD2=200 V_05_KG=1.8"}},
    {"Query_92_sub", {"ISTOCHN=1 SUBST=301 N_MG_M3=100 T=2030-12-31 T2=2035-12-31"}},
    {"Query_92_inf", {"ISTOCHN=1 SUBST=2902", "ISTOCHN=2 SUBST=410", "ISTOCHN=2 SUBST=301"}},
    {"Query_91_sub_gr",
     {"ISTOCHN=1 SUBST=410 GR_OBLIK=", "ISTOCHN=1 SUBST=301 GR_OBLIK=3",
      "ISTOCHN=1 SUBST=2900 NAME_SUBST='Суспендовані частинки' GR_OBLIK=1000 VIBR_GS=0.1 V_05_KG=0.3",
      "ISTOCHN=2 SUBST=410", "ISTOCHN=2 SUBST=301", "ISTOCHN=3 SUBST=301",
      "ISTOCHN=3 SUBST=2900 NAME_SUBST='Суспендовані частинки' VIBR_GS=0.2"}},
    {"Query_91_inf_gr",
     {"ISTOCHN=1 SUBST=2900 TERMIN= V_05_KG=0.3", "ISTOCHN=2 SUBST=410", "ISTOCHN=2 SUBST=301"}},
    {"Query_92_sub_gr", {"ISTOCHN=1 SUBST=301 NAME_SUBST='Азоту діоксид' VIBR_MG=50"}},
    {"Query_92_inf_gr", {"ISTOCHN=1 SUBST=2900", "ISTOCHN=2 SUBST=410", "ISTOCHN=2 SUBST=301"}},
    {"Query_91_dum", {}},
    {"Query_10_1",
     {"CODE_PRO=3 MEROPR=Ремонт ISTOCHN=1 TERMIN=",
      "CODE_PRO=12 MEROPR='Встановлення фільтра' ISTOCHN=2 TERMIN='2026, 2' COST=100 EFF=30"}},
    {"QueryNS", {"NebOb='Викид газу' NRName=Метан NRMasa=5 NRMasaU=т SI_SM=т ZabRech=301 NAME_SUBST='Азоту діоксид'"}},
    {"QueryAPK", {"DodPK='Пункт 1' Poch=10"}},
    {"QueryKvart", {"Number1=I Year1=2024 Number2=IV Year2=2025"}},
    {"Query_12_1ff",
     {"ISTOCHN=1 GR_OBLIK= SUBST=410", "ISTOCHN=1 GR_OBLIK=3 SUBST=301 MG_M3=50",
      "ISTOCHN=2 GR_OBLIK=3 SUBST=301 TEND=2029-06-30", "ISTOCHN=2 GR_OBLIK=1000 SUBST=2902",
      "ISTOCHN=3 GR_OBLIK= SUBST=301"}},
    // Row 1 finds T9X's row by its end date too, row 2 by the three keys only.
    {"Query_12_1f",
     {"ISTOCHN=1 SUBST=301 METHOD=Інстр C_POINT=Т1 TEND=2030-12-31 V_MG_M3_=50 V_G_S_=0.1 V_MG_M3__=50 V_G_S__=0.1",
      "ISTOCHN=2 SUBST=301 METHOD= C_POINT= TEND=2028-01-01 V_MG_M3_= V_G_S_= V_MG_M3__=40 V_G_S__=0.5"}},
    {"Query_12_1",
     {"ISTOCHN=1 SUBST=301 NAME_SUBST='Азоту діоксид' C_POINT=Точка PER=щокварталу PERIODX='1 раз на рік' "
      "TBEGIN=2025-01-01 TEND=2030-12-31 TBEGIN2=2027-01-01 TEND2=2035-12-31 METHOD=Інструментальний V_MG_M30=50 "
      "V_MG_M31=45 V_GS0=0.1 V_GS1=0.09"}},
    {"Query_12_1_gr", {"ISTOCHN=1 SUBST=301 V_GS0=0.1"}},
    {"Query_13_2S", {"CODE_PRO=P2 TCODE=3", "CODE_PRO=P1 TCODE=12"}},
    // Row 2 is excluded from 13.2, row 6 has no V_PT_TG.
    {"Query_13_2",
     {"SUBST=410 GR_OBLIK= CODE_PRO=P2 VIBR_TG_ACCUR=8.5", "SUBST=301 GR_OBLIK=3 CODE_PRO=P1 VIBR_TG_ACCUR=6",
      "SUBST=301 GR_OBLIK=3 CODE_PRO=P2 VIBR_TG_ACCUR=16.5"}},
    {"Query_13_2g",
     {"SUBST=410 NAME_SUBST=Метан CODE_PRO=P2 VIBR_TG_ACCUR=8.5", "SUBST=300000 GR_OBLIK=3 CODE_PRO=P1 VIBR_TG_ACCUR=6",
      "SUBST=300000 GR_OBLIK=3 CODE_PRO=P2 VIBR_TG_ACCUR=16.5"}},
    {"Query_13_2SUM", {"CODE_PRO=P1 VIBR_TG_ACCUR=6", "CODE_PRO=P2 VIBR_TG_ACCUR=25"}},
    {"Query_13_1",
     {"SUBST=410 subst_s=410 VIBR_TG_ACCUR=8.5", "SUBST=301 subst_s=301 VIBR_TG_ACCUR=22.5",
      "SUBST=2902 subst_s=2902 VIBR_TG_ACCUR=2.5"}},
    {"Query_13_1g",
     {"SUBST=410 subst_s=410 GR_OBLIK= VIBR_TG_ACCUR=8.5", "SUBST=300000 subst_s=300000 GR_OBLIK=3 VIBR_TG_ACCUR=22.5",
      "SUBST=100000000 subst_s=100000000 NAME_SUBST='Тверді частинки' GR_OBLIK=1000 VIBR_TG_ACCUR=2.5"}},
    {"Query_13_1SUM", {"VIBR_TG_ACCUR=33.5"}},
    {"Query_13_1SUMg", {"VIBR_TG_ACCUR=33.5"}},
};

// Runs the cases above over one filled database. A set is closed before the next opens, so sets
// that read the same tables do not depend on each other's cursors.
TEST_F(DataW, EachNumberedTableSetGivesItsRowsInOrder) {
  fillTables(db);
  // Has to be open before the loop gets to Query_12_1f, whose V_ fields are looked up in it.
  data.Query_12_1ff.Open();  // the lookups of Query_12_1f
  for (const Case& c : kTableCases) {
    SCOPED_TRACE(c.set);
    Query& q = set(c.set);
    // For Query_12_1ff this is a second Open on an open set, which must be harmless.
    ASSERT_NO_THROW(q.Open());
    // The expected side goes through normalised, so extra quotes or blanks in a case do not
    // matter.
    EXPECT_EQ(rowsOf(q, c.rows), normalised(c.rows));
    expectDeclaredFields(q);
    // The lookup set stays open because Query_12_1f comes right after it in the list and needs it.
    if (&q != &data.Query_12_1ff) q.Close();
  }
}

// Collects the names from the queries themselves and compares whole sets, so a mark that is
// missing and a mark on a further query both fail.
TEST_F(DataW, TheTablesTheEngineMarksCarryTag42) {
  std::set<std::string> marked;
  for (Query* q : data.Queries())
    if (q->Tag == 42) marked.insert(q->Name);
  EXPECT_EQ(marked, (std::set<std::string>{"QueryFuel", "QueryAPK", "QueryKvart"}));
}

}  // namespace

namespace {

TEST_F(DataW, TheFiltersAndOrdersOfTheTableRoutinesApply) {
  fillTables(db);
  // The organised sources, named by either letter.
  data.Query_6_2_pro.SetFilter("TYPE_IST = 'О' OR TYPE_IST = 'O'");
  // The filter text is set separately from switching it on. Both are done before Open here, while
  // the next check sets them on a set that is already open.
  data.Query_6_2_pro.SetFiltered(true);
  data.Query_6_2_pro.Open();
  // One expected row is enough to name the field, as rowsOf reuses it for the later rows. Source 1
  // is written with the Latin letter and source 2 with the Cyrillic one, two rows each; source 3
  // has another letter and must be filtered out.
  EXPECT_EQ(rowsOf(data.Query_6_2_pro, {"ISTOCHN=1"}),
            (std::vector<std::string>{"ISTOCHN=1", "ISTOCHN=1", "ISTOCHN=2", "ISTOCHN=2"}));
  // Table 6.3's test for another source of release on the same source.
  data.Query_6_3.Open();
  data.Query_6_3.SetFilter("ISTOCHN = 1 AND CODE_PUS<> '001'");
  data.Query_6_3.SetFiltered(true);
  // RecordCount has to follow the filter: source 1 has units 001 and 002, and leaving out 001
  // leaves one record.
  EXPECT_EQ(data.Query_6_3.RecordCount(), 1);
  // Table 6.6 in source order: the routine's replacement keeps a statement
  // that runs.
  rt::data::StringList& sql = data.Query_6_6.SQL;
  // Counts the replaced lines because a text replacement that finds nothing is silent. If the
  // ORDER BY were reworded or split over two lines, the routine would keep the old order, and the
  // count of 1 is what reveals it.
  int swapped = 0;
  for (int i = 0; i < sql.Count(); ++i)
    if (sql[i].find("ORDER BY P.TCODE, I.ISTOCHN") != std::string::npos) {
      sql.Set(i, rt::text::replaceAll(sql[i], "ORDER BY P.TCODE, I.ISTOCHN", "ORDER BY I.ISTOCHN"));
      ++swapped;
    }
  EXPECT_EQ(swapped, 1);
  data.Query_6_6.SetDatabaseName(db.path());
  ASSERT_NO_THROW(data.Query_6_6.Open());
  // The record is source 3 with 301; its 410 row stays out because of its "6.6" mark, so the new
  // order has not changed the selection.
  EXPECT_EQ(data.Query_6_6.RecordCount(), 1);
}

// Checks the definitions alone, with no rows. The text form NAME:Type:Size puts names, types,
// sizes and field order into one comparison.
TEST_F(DataW, TheInMemoryTablesHaveTheirFields) {
  auto names = [](rt::data::ClientDataSet& cds) {
    // Creating the data set comes first, as the fields are read from it afterwards. A size of 0 is
    // left out, so a number reads "FACT_MG_M3:Float" and a text "CODE_PUS:String:20".
    cds.CreateDataSet();
    std::string out;
    for (int i = 0; i < cds.FieldCount(); ++i)
      out += (i ? " " : "") + cds.Fields(i).FieldName() + ":" + rt::data::fieldTypeName(cds.Fields(i).DataType()) +
             (cds.Fields(i).Size() ? ":" + std::to_string(cds.Fields(i).Size()) : "");
    return out;
  };
  EXPECT_EQ(names(data.cds8TN),
            "ISTOCHN:Float NAME_PUS:String:255 CODE_PUS:String:20 CODE_SUB:String:255 NAME_SUB:String:255 "
            "FACT_MG_M3:Float NORM_MG_M3:String:255 PERSP_MG_M3:String:255");
  EXPECT_EQ(names(data.cdsNS),
            "NebOb:String:255 Misce:String:255 Ident:String:255 Zachod:Memo Likvid:Memo NAME_SUBST:String:255 "
            "NR:String:255");
  // Table 6.3's kept rows take every field of Query_6_3 by name, except
  // TYPE_IST and TNSUB.
  data.cds_6_3.CreateDataSet();
  // Sets are used because the copy goes by name and the order of the fields does not matter.
  // Query_6_3 is not opened: its declared fields can be listed while it is closed.
  std::set<std::string> kept, of63;
  for (int i = 0; i < data.cds_6_3.FieldCount(); ++i) kept.insert(data.cds_6_3.Fields(i).FieldName());
  for (int i = 0; i < data.Query_6_3.FieldCount(); ++i) of63.insert(data.Query_6_3.Fields(i).FieldName());
  // The two exceptions are removed from the query's side, so a field newly added to Query_6_3 has
  // to be added to cds_6_3 as well or this test fails.
  of63.erase("TYPE_IST");
  of63.erase("TNSUB");
  EXPECT_EQ(kept, of63);
}

}  // namespace

namespace {

// The chapters' database: the enterprise with three numbered production
// sites and one without a number, other entities of the three kinds, two
// branches with two equipment groups each and a production without a group.
void fillChapters(Database& db) {
  // P_INDEX has four digits here and is expected as 07400 in the addresses, so the leading zero
  // must come from formatting.
  db.add("DOZVIL/OBJ.DB",
         {"NAME_OBJ='ТОВ Світанок' EDRPOU=12345678 KVED=23.32 DIRECTOR='Петренко П.П.' RP='Іваненко І.І.' "
          "P_INDEX=7400 REGION='Київська обл.' NAME_CITY='м. Бровари' STREET='вул. Лісова' HOUSE=5 TEL=123 TEL2=456 "
          "EMAIL=a@b REG_N_R=15 DATE_R_END=2030-01-01 DOZVILTARGET='отримання дозволу на викиди для існуючого "
          "об’єкта'"});
  // Added out of order and with one site that has no number. QueryPrPlD must sort them with the
  // blank first, then 1, 2, 3, whereas QueryIntroDZ leaves the unnumbered site out and gives three
  // rows.
  db.add("DOZVIL/PRPL.DB",
         {"PROMPL=2 NAME_PR_PL=Другий ZIP=7401 REGION=Київська TOWN=Бровари STREET=Заводська HOUSE=1 TEL=22",
          "PROMPL=1 NAME_PR_PL=Основний ZIP=7400 REGION=Київська TOWN=Бровари STREET=Лісова HOUSE=5 OFFICE=3 TEL=11 "
          "CP=Коваль POSCP=Інженер EMAIL=c@d",
          "NAME_PR_PL='Без номера'", "PROMPL=3 NAME_PR_PL=Третій"});
  // TYPE sends each entity to one set: N to QueryNeigD, O to QueryNostraD and T to QueryTLinkD.
  // The two N rows are added in reverse, so the expected Аптека before Сусід shows that names are
  // sorted.
  db.add("DOZVIL/OTH.DB", {"NAME=Сусід TYPE=N ZIP=7400", "NAME=Орендар TYPE=O", "NAME=Постачальник TYPE=T",
                           "NAME=Аптека TYPE=N"});
  db.add("DOZVIL/DEV.DB", {"NAME='ПП Еколог' PERNUM=77 PERDATE=2020-05-01 TEL=999 ZIP=1001 REGION=м.Київ HOUSE=2"});
  db.add("DOZVIL/IND.DB", {"CODE_IND=2 NAME_IND=Лиття", "CODE_IND=1 NAME_IND=Ремонт TYPE=Допоміжне DESCR='Опис ремонту' "
                                                        "ILLUSTR=Схема ILLFILE=r.jpg"});
  // P3 has no EQGROUP. It must still appear in the chapter, under a group with an empty name that
  // comes first in its branch.
  db.add("DOZVIL/PRO.DB",
         {"CODE_PRO=P1 TCODE=1 TNAME='Ремонт обладнання' INDUST=Ремонт EQGROUP='Зварювальні пости' BALOPER=Зварювання "
          "BALUNIT=кг",
          "CODE_PRO=P2 TCODE=2 TNAME=Столярня INDUST=Ремонт EQGROUP=Верстати",
          "CODE_PRO=P3 TCODE=3 TNAME=Фарбування INDUST=Ремонт",
          "CODE_PRO=P4 TCODE=4 TNAME=Плавка INDUST=Лиття EQGROUP=Печі",
          "CODE_PRO=P5 TCODE=5 TNAME=Формування INDUST=Лиття EQGROUP=Форми"});
  // Ties equipment groups to branches. No row stands for the empty group, so nothing is expected
  // under it except its production.
  db.add("DOZVIL/IEQ.DB", {"NAME_IND=Ремонт EQGROUP='Зварювальні пости'", "NAME_IND=Ремонт EQGROUP=Верстати",
                           "NAME_IND=Лиття EQGROUP=Печі", "NAME_IND=Лиття EQGROUP=Форми"});
  // The units are filled to different degrees: both for the welding posts and the furnaces, one
  // for the machines, none for the moulds. The groups must be listed whatever is missing.
  db.add("DOZVIL/EQ.DB", {"EQGROUP='Зварювальні пости' PRPOW=10 FACTPOW=8 RESPOW=2 POWUNIT=пост POWUNIT2=шт",
                          "EQGROUP=Верстати PRPOW=4 POWUNIT=верстат", "EQGROUP=Печі PRPOW=2 POWUNIT=т POWUNIT2=год",
                          "EQGROUP=Форми PRPOW=50"});
  // The regimes of the welding posts are added as base, averageWinter and expected the other way
  // round. Two groups have no regime and must still be listed, with nothing after the colon.
  db.add("DOZVIL/EQR.DB", {"EQGROUP='Зварювальні пости' RTYPE=base WORKHOUR=2000 RDESC='Повне навантаження'",
                           "EQGROUP='Зварювальні пости' RTYPE=averageWinter WORKHOUR=1000",
                           "EQGROUP=Печі RTYPE=salvo WORKHOUR=10"});
  // P1 has two materials, P4 one and the rest none, which shows that the balance rows follow the
  // current production.
  db.add("DOZVIL/BAL.DB", {"CODE_PRO=P1 MATIN=Електроди QUANIN=5 MATOUT=Шлак QUANOUT=1",
                           "CODE_PRO=P1 MATIN=Метал QUANIN=100", "CODE_PRO=P4 MATIN=Брухт QUANIN=1000"});
  db.add("DOZVIL/FILES.DB", {"GENPLAN=plan.jpg KARTA=map.bmp"});
  db.add("DOZVIL/SZZ.DB", {"BASICS='Розрахунок СЗЗ' CLASS=4 SIZESZZ=100 FILEHEAD=Пояснення FILESZZ=szz.jpg"});
  // QueryEst must give just the record with PERIOD -1; the one with 1 holds another comment, so
  // taking the wrong record would show.
  db.add("DOZVIL/EST.DB", {"PERIOD=1 COMMENT=Літо", "PERIOD=-1 REGIME_TYPE=base COMMENT='Перевищень немає' "
                                                    "ESTFILE=est.jpg"});
  db.add("DOZVIL/IST.DB", {"ISTOCHN=2 TYPE_IST=О", "ISTOCHN=1 TYPE_IST=O BASE_IST=O"});
  // Added out of order to check the sorting. Levels are ended both by 0 and by a blank Code4: 1,
  // 1, 0, 0 is numbered "1.1.", and 3, 1, 1, а is numbered "3.1.1.а)".
  db.add("DOZVIL/UmDozV.DB", {"Code1=3 Code2=1 Code3=1 Code4=б TextMemo='Умова б'", "Code1=1 Code2=0 Code3=0 "
                                                                                  "TextMemo=Загальні",
                              "Code1=3 Code2=1 Code3=1 Code4=а TextMemo='Умова а'", "Code1=1 Code2=1 Code3=0 Code4=0"});
  db.add("DOZVIL/COM.DB", {"TextRes=Резюме Inc1=0 Inc2=1"});
  db.add("DOZVIL/REF.DB", {"ID=2 NAME='Закон про охорону повітря'", "ID=1 NAME=Методика"});
  db.add("DOZVIL/RESUME.DB", {"RESFILE=res.doc RESUM='Популярне резюме'"});
  // These two tables lie at the root and feed QueryIntro and QueryPrPl, while QueryIntroD and
  // QueryPrPlD read DOZVIL. The enterprise has a different name in each place, so a set reading
  // the wrong one gives the wrong name.
  db.add("OBJECT.DBF", {"NAME_OBJ=Завод ADRES='м. Бровари' REG_N_R=15 P_INDEX=7400"});
  db.add("PROM_PL.DBF", {"PROM_PL=1 NAME_PR_PL=Основний"});
}

// The marker fields of a data set in field order: FIELD>WORD, "/3" for Tag 3.
std::string markersOf(const Query& q) {
  // A field counts as a marker when its Tag is above 0, and its DisplayLabel then holds the marker
  // word. BASICS with the label SZZ_DESCR and Tag 3 is written "BASICS>SZZ_DESCR/3". Other
  // positive tags are not told apart.
  std::string out;
  for (int i = 0; i < q.FieldCount(); ++i) {
    const Field& f = q.Fields(i);
    if (f.Tag <= 0) continue;
    out += (out.empty() ? "" : " ") + f.FieldName() + ">" + f.DisplayLabel() + (f.Tag == 3 ? "/3" : "");
  }
  return out;
}

// As Case, with the markers of the set in the form of markersOf. An empty markers text states that
// no field of the set carries one.
struct ChapterCase {
  const char* set;
  const char* markers;
  std::vector<std::string> rows;
};

// Blank parts of an address do not remove the words and commas around them, so an entity without
// address data is expected as " Україна,  , , буд.", with its leading blank. The sets ending in Dp
// and DZ carry their own markers over the same tables, and their rows name fewer fields.
const ChapterCase kChapterCases[] = {
    {"QueryIntroD", "DT>TARGET REG_N_R>ATTRIB NAME_OBJ>OBJNAME _FULL_ADDR>OBJADDR EDRPOU>EDRPOU KVED>KVED",
     {"NAME_OBJ='ТОВ Світанок' DT='отримання дозволу на викиди для існуючого об’єкта' "
      "_FULL_ADDR='07400 Україна, Київська обл. м. Бровари, вул. Лісова, буд.5'"}},
    {"QueryIntro", "TARGET>TARGET REG_N_R>ATTRIB ADRES>OBJADDR EDRPOU>EDRPOU KVED>KVED",
     {"NAME_OBJ=Завод ADRES='м. Бровари' REG_N_R=15 EDRPOU= KVED= TARGET="}},
    // In the order of the site numbers; PROMPLI its whole number.
    {"QueryPrPlD",
     "PROMPLI>PR_PL NAME_PR_PL>PR_PL_NAME _FULL_ADDR>PR_PL_ADDR CP>CP POSCP>POSCP TEL>TEL EMAIL>EMAIL",
     {"PROMPLI= NAME_PR_PL='Без номера' _FULL_ADDR=' Україна,  , , буд.'",
      "PROMPLI=1 NAME_PR_PL=Основний _FULL_ADDR='07400 Україна, Київська Бровари, Лісова, буд.5/3'",
      "PROMPLI=2 NAME_PR_PL=Другий _FULL_ADDR='07401 Україна, Київська Бровари, Заводська, буд.1'",
      "PROMPLI=3 NAME_PR_PL=Третій"}},
    {"QueryPrPl", "PROM_PL>PR_PL NAME_PR_PL>PR_PL_NAME PR_PL_ADDR>PR_PL_ADDR",
     {"PROM_PL=1 NAME_PR_PL=Основний PR_PL_ADDR="}},
    {"QueryNostraD", "NAME>NOSTRA_NAME _FULL_ADDR>NOSTRA_ADDR", {"NAME=Орендар"}},
    {"QueryNeigD", "NAME>NEIGHB_NAME _FULL_ADDR>NEIGHB_ADDR",
     {"NAME=Аптека", "NAME=Сусід _FULL_ADDR='07400 Україна,  , , буд.'"}},
    {"QueryDevD", "NAME>DEV_NAME PERNUM>PERNUM PERDATE>PERDATE _FULL_ADDR>DEV_ADDR TEL>TEL",
     {"NAME='ПП Еколог' PERNUM=77 PERDATE=2020-05-01 _FULL_ADDR='01001 Україна, м.Київ , , буд.2'"}},
    {"QueryTLinkD", "NAME>TLINK_NAME _FULL_ADDR>TLINK_ADDR", {"NAME=Постачальник"}},
    {"QueryInd", "CODE_IND>CODE_IND NAME_IND>NAME_IND TYPE>TYPE_IND DESCR>TEHOP_DESCR ILLUSTR>TEHOP_ILL",
     {"CODE_IND=1 NAME_IND=Ремонт DESCR='Опис ремонту' ILLFILE=r.jpg", "CODE_IND=2 NAME_IND=Лиття"}},
    {"QueryFilesD", "", {"GENPLAN=plan.jpg KARTA=map.bmp"}},
    {"QuerySzz", "BASICS>SZZ_DESCR/3 CLASS>SZZ_CLASS SIZESZZ>SZZ_SIZE FILEHEAD>SZZ_INFO/3",
     {"BASICS='Розрахунок СЗЗ' CLASS=4 SIZESZZ=100 FILEHEAD=Пояснення FILESZZ=szz.jpg"}},
    {"QueryEst", "COMMENT>ESTRESUME", {"PERIOD=-1 REGIME_TYPE=base COMMENT='Перевищень немає' ESTFILE=est.jpg"}},
    {"QueryIst", "", {"ISTOCHN=1 TYPE_IST=O BASE_IST=O", "ISTOCHN=2 TYPE_IST=О BASE_IST="}},
    {"QueryUmov", "TotalNum>CASENUM TextMemo>CASETEXT",
     {"TotalNum=1. TextMemo=Загальні", "TotalNum=1.1.", "TotalNum=3.1.1.а) TextMemo='Умова а'",
      "TotalNum=3.1.1.б)"}},
    {"QueryIntroDp", "NAME_OBJ>OBJNAME _FULL_ADDR>OBJADDR EDRPOU>EDRPOU DATE_R_END>TERMIN",
     {"DATE_R_END=2030-01-01"}},
    {"QueryPrPlDp", "PROMPLI>PR_PL NAME_PR_PL>PR_PL_NAME _FULL_ADDR>PR_PL_ADDR CP>CP POSCP>POSCP TEL>TEL",
     {"PROMPLI=", "PROMPLI=1", "PROMPLI=2", "PROMPLI=3"}},
    {"QueryPro2", "", {"CODE_PRO=P1", "CODE_PRO=P2", "CODE_PRO=P3", "CODE_PRO=P4", "CODE_PRO=P5"}},
    {"QueryInfoCom", "", {"TextRes=Резюме Inc1=0 Inc2=1 Inc3="}},
    {"QueryRef", "ID>REFID NAME>REFNAME", {"ID=1 NAME=Методика", "ID=2 NAME='Закон про охорону повітря'"}},
    {"QueryResume", "RESUM>RESUME", {"RESFILE=res.doc RESUM='Популярне резюме'"}},
    // One row per numbered site: the legal address three times, the site's
    // actual address, OBJ's own TEL2 under the name TEL2.
    {"QueryIntroDZ",
     "NAME_OBJ>OBJNAME _FULL_ADDR>OBJADDR EDRPOU>EDRPOU NAME_OBJ2>OBJNAME EDRPOU2>EDRPOU DIRECTOR>DIRECTOR TEL>TEL "
     "EMAIL>EMAIL _FULL_ADDR3>OBJADDR _FULL_ADDR4>OBJADDR TEL3>TEL EMAIL3>EMAIL _FULL_ADDR2>OBJADDRF RP>RP "
     "TEL2>TEL EMAIL2>EMAIL",
     {"NAME_OBJ2='ТОВ Світанок' EDRPOU2=12345678 TEL=123 TEL3=123 TEL2=456 EMAIL2=a@b EMAIL3=a@b "
      "_FULL_ADDR4='07400 Україна, Київська обл. м. Бровари, вул. Лісова, буд.5' "
      "_FULL_ADDR2='07400 Україна, Київська Бровари, Лісова, буд.5/3'",
      "_FULL_ADDR2='07401 Україна, Київська Бровари, Заводська, буд.1'", "_FULL_ADDR2=' Україна,  , , буд.'"}},
    {"QueryIntroDZA",
     "NAME_OBJ>OBJNAME EDRPOU>EDRPOU DIRECTOR>DIRECTOR _FULL_ADDR>OBJADDR TEL>TEL _FULL_ADDR2>OBJADDRF TELF>TELF",
     {"TEL=123 TELF=11 _FULL_ADDR2='07400 Україна, Київська Бровари, Лісова, буд.5/3'", "TELF=22", "TELF="}},
};

// Text fields as the cases write them, through the data set's own text.
std::vector<std::string> shownRows(Query& q, const std::vector<std::string>& expected) {
  return rowsOf(q, expected);
}

TEST_F(DataW, EachChapterSetGivesItsRowsAndMarkers) {
  fillChapters(db);
  for (const ChapterCase& c : kChapterCases) {
    SCOPED_TRACE(c.set);
    Query& q = set(c.set);
    // Read before Open: markers belong to the declared fields, so they must be there without a
    // database.
    EXPECT_EQ(markersOf(q), c.markers);
    ASSERT_NO_THROW(q.Open());
    EXPECT_EQ(shownRows(q, c.rows), normalised(c.rows));
    expectDeclaredFields(q);
    q.Close();
  }
}

// Follows one text field through its three forms: the stored text in AsString, the readable text
// in DisplayText, and SetText, which takes readable text and puts it back into the stored form.
TEST_F(DataW, TheTextFieldsOfTheChaptersShowTheirDecodedText) {
  fillChapters(db);
  data.QueryIntroD.SetCachedUpdates(true);
  data.QueryIntroD.Open();
  Field& region = data.QueryIntroD.FieldByName("REGION");
  // Code that reads AsString gets the stored form and must decode it before showing it;
  // DisplayText has done so already.
  EXPECT_EQ(region.AsString(), common::EncodeStoredText("Київська обл."));
  EXPECT_EQ(region.DisplayText(), "Київська обл.");
  EXPECT_EQ(data.QueryIntroD.FieldByName("_FULL_ADDR").DisplayText(),
            "07400 Україна, Київська обл. м. Бровари, вул. Лісова, буд.5");
  // The field is changed inside an edit that Cancel then drops, so the new region is checked in
  // the record buffer and is not posted.
  data.QueryIntroD.Edit();
  region.SetText("Житомирська обл.");
  EXPECT_EQ(region.AsString(), common::EncodeStoredText("Житомирська обл."));
  data.QueryIntroD.Cancel();
  data.QueryIntroD.Close();
  // The table sets leave decoding to the engines.
  data.Query_2_1.Open();
  // No text handler is attached, so even DisplayText has nothing here to decode the name. Whoever
  // prints these sets must do it, and adding a handler would make that a second decoding.
  EXPECT_FALSE(data.Query_2_1.FieldByName("NAME_PROD").OnGetText);
}

// The production chapter's walk: branches, their rows of QueryEq, and in
// each the productions with their balance rows and the equipment groups
// with their regimes.
std::vector<std::string> walkProductions(TDataW& w) {
  // Opens the six linked sets once, masters before details, and then only moves cursors. Moving a
  // master narrows its details at once, so each inner loop starts with First and sees the rows of
  // the current branch, group or production. The sets stay open for the caller.
  std::vector<std::string> out;
  w.QueryInd.Open();
  w.QueryEq.Open();
  w.QueryTehop.Open();
  w.QueryBal.Open();
  w.QueryEqR.Open();
  w.QueryEqReg.Open();
  for (w.QueryInd.First(); !w.QueryInd.Eof(); w.QueryInd.Next()) {
    out.push_back(show(w.QueryInd.FieldByName("NAME_IND")));
    for (w.QueryEq.First(); !w.QueryEq.Eof(); w.QueryEq.Next()) {
      out.push_back("  group '" + show(w.QueryEq.FieldByName("EQGROUP")) + "'");
      // Narrowed by both the branch and the group, so a production is listed once under its own
      // group and not again under the branch's other groups.
      for (w.QueryTehop.First(); !w.QueryTehop.Eof(); w.QueryTehop.Next()) {
        std::string line = "    production " + show(w.QueryTehop.FieldByName("TCODE")) + ":";
        // The balance rows follow the production that QueryTehop stands on; production 1 gives two
        // materials and production 3 none.
        for (w.QueryBal.First(); !w.QueryBal.Eof(); w.QueryBal.Next()) line += " " + show(w.QueryBal.FieldByName("MATIN"));
        out.push_back(line);
      }
      for (w.QueryEqR.First(); !w.QueryEqR.Eof(); w.QueryEqR.Next()) {
        std::string line = "    equipment " + show(w.QueryEqR.FieldByName("EQGROUP")) + ":";
        // _TYPE is calculated from the regime's code, so the walk also checks that the calculation
        // runs for linked rows. A group without regimes leaves the line ending in the colon.
        for (w.QueryEqReg.First(); !w.QueryEqReg.Eof(); w.QueryEqReg.Next())
          line += " " + show(w.QueryEqReg.FieldByName("_TYPE"));
        out.push_back(line);
      }
    }
  }
  return out;
}

TEST_F(DataW, EachProductionAndEquipmentGroupComesOnceUnderItsBranchAndGroup) {
  fillChapters(db);
  EXPECT_EQ(walkProductions(data),
            (std::vector<std::string>{
                "Ремонт",
                "  group ''",
                "    production 3:",
                "  group 'Верстати'",
                "    production 2:",
                "    equipment Верстати:",
                "  group 'Зварювальні пости'",
                "    production 1: Електроди Метал",
                "    equipment Зварювальні пости: Cередній розрахунковий режим, зима Базовий (максимальний) режим",
                "Лиття",
                "  group 'Печі'",
                "    production 4: Брухт",
                "    equipment Печі: Залповий викид",
                "  group 'Форми'",
                "    production 5:",
                "    equipment Форми:",
            }));
  // The capacity units fill MU1 and MU2 once for each capacity.
  data.QueryInd.First();
  // The walk left QueryInd past its last record, so First brings back the repair branch. Last then
  // picks its second named group, the welding posts, the one with both units filled.
  data.QueryEq.Last();
  EXPECT_EQ(rowsOf(data.QueryEqR, {"MU1= MU3= MU5= MU2="}),
            (std::vector<std::string>{"MU1=пост MU3=пост MU5=пост MU2=шт"}));
  // The production has a single balance unit, and both fields are expected to show it.
  EXPECT_EQ(rowsOf(data.QueryTehop, {"BALUNIT= BALUNIT2="}), (std::vector<std::string>{"BALUNIT=кг BALUNIT2=кг"}));
}

// Calls AddressText directly on a small in-memory set, so the composition is checked without a
// database and without the handlers of the chapters.
TEST(DataWText, AddressesComposeInTheStoredForm) {
  rt::data::ClientDataSet ds;
  ds.FieldDefs().Add("ZIP", FieldType::Float);
  for (const char* n : {"REGION", "TOWN", "STREET", "HOUSE", "OFFICE"}) ds.FieldDefs().Add(n, FieldType::String, 120);
  ds.CreateDataSet();
  // The composer is expected to use the field's display text: with this format 7400 reads 07400. A
  // ZIP left null adds nothing, so that address begins with a blank.
  ds.FieldByName("ZIP").DisplayFormat = "00000";
  struct Row {
    const char* zip;
    const char* region;
    const char* town;
    const char* street;
    const char* house;
    const char* office;
    const char* address;
  };
  const Row rows[] = {
      {"7400", "Київська обл.", "м. Бровари", "вул. Лісова", "5", "", "07400 Україна, Київська обл. м. Бровари, вул. Лісова, буд.5"},
      {"7400", "Київська обл.", "м. Бровари", "вул. Лісова", "5", "12",
       "07400 Україна, Київська обл. м. Бровари, вул. Лісова, буд.5/12"},
      {"", "", "", "", "", "", " Україна,  , , буд."},
      {"13300", "", "Бердичів", "", "7а", "", "13300 Україна,  Бердичів, , буд.7а"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.address);
    ds.Append();
    // Empty values are skipped so that the field stays null, as in a table row that was not filled
    // in, instead of holding an empty text.
    if (*r.zip) ds.FieldByName("ZIP").SetAsString(r.zip);
    const char* const values[] = {r.region, r.town, r.street, r.house, r.office};
    const char* const names[] = {"REGION", "TOWN", "STREET", "HOUSE", "OFFICE"};
    for (int i = 0; i < 5; ++i)
      if (*values[i]) ds.FieldByName(names[i]).SetAsString(common::EncodeStoredText(values[i]));
    const std::string text = TDataW::AddressText(ds.FieldByName("ZIP"), ds.FieldByName("REGION"),
                                                 ds.FieldByName("TOWN"), ds.FieldByName("STREET"),
                                                 ds.FieldByName("HOUSE"), ds.FieldByName("OFFICE"));
    // Looks at the text before decoding: the fixed country name must be in the stored form as
    // well, where its ї stands as "#". The decoded comparison below covers the wording.
    EXPECT_NE(text.find(" Укра#на, "), std::string::npos);
    EXPECT_EQ(common::DecodeStoredText(text), r.address);
    // The record is not posted. Cancel drops it, and the next case starts from a blank one.
    ds.Cancel();
  }
}

TEST(DataWText, ConditionNumbersStopAtTheFirstAbsentLevel) {
  rt::data::ClientDataSet ds;
  for (const char* n : {"Code1", "Code2", "Code3"}) ds.FieldDefs().Add(n, FieldType::Float);
  ds.FieldDefs().Add("Code4", FieldType::String, 1);
  ds.CreateDataSet();
  const std::pair<const char*, const char*> cases[] = {
      {"3 2 0 7", "3.2."}, {"3 0 5 1", "3."},   {"1 2 3 4", "1.2.3.4)"}, {"1 2 3 0", "1.2.3."},
      {"1 2 3 -", "1.2.3."}, {"2 - - -", "2."}, {"3 1 1 а", "3.1.1.а)"},
  };
  for (const auto& [codes, number] : cases) {
    SCOPED_TRACE(codes);
    ds.Append();
    std::vector<std::string> c = rt::text::split(codes, ' ');
    // The fields are filled by position, so the order in which they were defined above must stay
    // Code1 to Code4. "-" is skipped to leave that field null.
    for (int i = 0; i < 4; ++i)
      if (c[static_cast<size_t>(i)] != "-") ds.Fields(i).SetAsString(c[static_cast<size_t>(i)]);
    EXPECT_EQ(TDataW::ConditionNumber(ds.Fields(0), ds.Fields(1), ds.Fields(2), ds.Fields(3)), number);
    ds.Cancel();
  }
}

// The Latin C and the Cyrillic С look the same on screen, so a well-meant retyping of the names
// would go unnoticed without this test.
TEST(DataWText, TheAverageRegimesBeginWithTheLatinC) {
  TDataW w;
  rt::data::ClientDataSet ds;
  ds.FieldDefs().Add("RTYPE", FieldType::String, 20);
  ds.AddField("_TYPE", FieldType::String, 60, FieldKind::Calculated);
  // Calls the handler of QueryEqR on a stand-alone set that has just the two fields it needs here.
  // w is declared before ds and so outlives the handler that refers to it.
  ds.OnCalcFields = [&w](rt::data::DataSet& d) { w.QueryEqRCalcFields(d); };
  ds.CreateDataSet();
  // Covers the five codes the handler names and one it does not know, which must leave _TYPE empty
  // and not throw.
  for (const char* code : {"base", "averageWinter", "averageSummer", "accident", "salvo", "other"}) {
    ds.Append();
    ds.FieldByName("RTYPE").SetAsString(code);
    ds.Post();
  }
  std::vector<std::string> names;
  for (ds.First(); !ds.Eof(); ds.Next()) names.push_back(ds.FieldByName("_TYPE").AsString());
  EXPECT_EQ(names, (std::vector<std::string>{"Базовий (максимальний) режим", "Cередній розрахунковий режим, зима",
                                             "Cередній розрахунковий режим, літо", "Аварійний режим",
                                             "Залповий викид", ""}));
  // Compares one byte. In UTF-8 a Cyrillic С would begin with a byte above 127, so this holds for
  // the Latin letter alone, even if the literals above were retyped along with the code.
  EXPECT_EQ(names[1][0], 'C');
  EXPECT_EQ(names[2][0], 'C');
}

TEST(DataWEntries, TheEntriesRunTheWordRoute) {
  TDataW w;
  std::vector<std::string> runs;
  // The hooks are still empty functions here. Calling an empty std::function throws, so the entry
  // has to test it first.
  w.MakeBasesDoc();  // nothing set: nothing happens
  w.WordRoute.WordBuildBases = [&] { runs.push_back("bases"); };
  w.WordRoute.WordBuildPermit = [&] { runs.push_back("permit"); };
  w.WordRoute.WordBuildApplication = [&] { runs.push_back("application"); };
  w.MakeBasesDoc();
  // One call runs two hooks, the permit first and the application after it. The recorded list
  // checks that order and that MakeBasesDoc ran its own hook only.
  w.MakePermitDocs();
  EXPECT_EQ(runs, (std::vector<std::string>{"bases", "permit", "application"}));
}

}  // namespace

namespace {

// The demo database as the data-preparation program leaves it after one
// open, copied; the generator's own tables 2TP.DB and TSAME.DB (made by its
// table runs) are added empty.
class DataWDemo : public ::testing::Test {
 protected:
  // Works on a copy in a temporary folder, so tests that add tables leave the prepared demo as it
  // was. The folder comes from the build tree and has to be prepared before these tests run; if it
  // is missing, the assertion keeps the test body from running.
  void SetUp() override {
    const std::filesystem::path demo = std::filesystem::path(TARSA_BINARY_DIR) / "demo-prepared/DATA/DEMO";
    ASSERT_TRUE(std::filesystem::exists(demo / "DOZVIL")) << demo;
    std::filesystem::copy(demo, dir.path(), std::filesystem::copy_options::recursive);
    // The map holds bare file names, so TSAME.DB gets its DOZVIL/ folder here, while 2TP.DB stays
    // at the root.
    for (const auto& [name, fields] : localTables())
      rt::tables::Table::create(dir / (name == "TSAME.DB" ? "DOZVIL/" + name : name), fields);
    // Just the queries are pointed at the copy. The generator's DBPath is not set in this fixture,
    // so tests here should keep to the data sets.
    for (Query* q : data.Queries()) q->SetDatabaseName(dir.path());
  }
  // Reads one field over the whole set and leaves the cursor at its end. Numbers come back as text
  // in the form of show, hence the comparisons with "410" and "5" below.
  std::vector<std::string> column(Query& q, const char* field) {
    std::vector<std::string> out;
    for (q.First(); !q.Eof(); q.Next()) out.push_back(show(q.FieldByName(field)));
    return out;
  }
  // Declared before data so that open sets are destroyed before the folder that holds their
  // tables.
  TempDir dir;
  TDataW data;
};

TEST_F(DataWDemo, EveryDataSetOpensWithItsDeclaredFields) {
  const bool cashFlows = rt::tables::Table::exists(dir / "DOZVIL/APK.DB");
  // Opened ahead of the loop for the lookups of Query_12_1f and kept open through it.
  data.Query_12_1ff.Open();
  for (Query* q : data.Queries()) {
    SCOPED_TRACE(q->Name);
    if (q == &data.QueryAPK && !cashFlows) continue;  // made by the cash-flow page, not at an open
    ASSERT_NO_THROW(q->Open());
    expectDeclaredFields(*q);
    // Reads the shown text of each cell so that the text handlers and calculated fields run over
    // real data. The values are not checked; an exception from any handler fails the test.
    for (q->First(); !q->Eof(); q->Next())
      for (int i = 0; i < q->FieldCount(); ++i) (void)q->Fields(i).DisplayText();
    if (q != &data.Query_12_1ff) q->Close();
  }
}

TEST_F(DataWDemo, TheNumberedTablesOfTheDemo) {
  // Methane is in table 6.1; its emissions are excluded from 6.2.
  data.Query_6_1_FULL.Open();
  const auto substances61 = column(data.Query_6_1_FULL, "SUBST");
  EXPECT_NE(std::find(substances61.begin(), substances61.end(), "410"), substances61.end());
  data.Query_6_2_pro.Open();
  const auto substances62 = column(data.Query_6_2_pro, "SUBST");
  EXPECT_EQ(std::find(substances62.begin(), substances62.end(), "410"), substances62.end());
  // Guards the check before it: an empty table 6.2 would also be without 410.
  EXPECT_FALSE(substances62.empty());
  // The one unorganised source.
  data.Query_6_6.Open();
  const auto sources66 = column(data.Query_6_6, "ISTOCHN");
  EXPECT_FALSE(sources66.empty());
  // The set folds repeated rows of one source, so the number of its emission rows does not matter.
  EXPECT_EQ(std::set<std::string>(sources66.begin(), sources66.end()), std::set<std::string>{"5"});
  // The developer's row is empty, and still the title has its row.
  data.QueryTitle.Open();
  EXPECT_EQ(data.QueryTitle.RecordCount(), 1);
  EXPECT_FALSE(data.QueryTitle.FieldByName("NAME_OBJ").IsNull());
  // No main source: no source in table 9.1 (a grouped query over no rows
  // gives its one row of blanks, which the 9.1 routine passes over).
  data.Query_9_1Sf.Open();
  EXPECT_LE(data.Query_9_1Sf.RecordCount(), 1);
  // Holds for both outcomes: with no rows the loop does nothing, with the one blank row the source
  // number must be empty.
  for (const std::string& s : column(data.Query_9_1Sf, "ISTOCHN")) EXPECT_EQ(s, "");
}

TEST_F(DataWDemo, TheChapterSetsOfTheDemo) {
  data.QueryUmov.Open();
  const auto numbers = column(data.QueryUmov, "TotalNum");
  // The checks below index the second item and the last but one, so a short list has to stop the
  // test here.
  ASSERT_GE(numbers.size(), 4u);
  EXPECT_EQ(numbers[0], "1.");
  EXPECT_EQ(numbers[1], "1.1.");
  EXPECT_EQ(numbers[numbers.size() - 2], "3.1.1.а)");
  EXPECT_EQ(numbers.back(), "3.1.1.б)");

  data.QueryIntroD.Open();
  // rfind with position 0 matches at the start only, so this is a test of the beginning: the
  // five-digit ZIP and the country. The rest of the demo address is left open.
  EXPECT_EQ(data.QueryIntroD.FieldByName("_FULL_ADDR").DisplayText().rfind("13300 Україна, ", 0), 0u)
      << data.QueryIntroD.FieldByName("_FULL_ADDR").DisplayText();

  // The repair branch: the welding posts with their production, the
  // woodworking machines without one.
  data.QueryInd.Open();
  // The table holds names in the stored form, so the key is encoded before the search. Locate also
  // moves the master cursor on which the detail sets below depend; if it failed, they would show
  // another branch, hence the assertion.
  ASSERT_TRUE(data.QueryInd.Locate("NAME_IND", Value::string(common::EncodeStoredText("Ремонт і технічне обслуговування машин і устатковання"))))
      << "the demo's repair branch";
  data.QueryEq.Open();
  data.QueryTehop.Open();
  data.QueryEqR.Open();
  std::vector<std::string> rows;
  // Each group becomes one line: its name, its productions, then "|" and the three capacity units.
  // A group without a production goes straight from the colon to the bar, as the woodworking
  // machines do in the expected list.
  for (data.QueryEq.First(); !data.QueryEq.Eof(); data.QueryEq.Next()) {
    std::string row = show(data.QueryEq.FieldByName("EQGROUP")) + ":";
    for (data.QueryTehop.First(); !data.QueryTehop.Eof(); data.QueryTehop.Next())
      row += " " + show(data.QueryTehop.FieldByName("TNAME"));
    for (data.QueryEqR.First(); !data.QueryEqR.Eof(); data.QueryEqR.Next())
      row += " |" + show(data.QueryEqR.FieldByName("MU1")) + "," + show(data.QueryEqR.FieldByName("MU3")) + "," +
             show(data.QueryEqR.FieldByName("MU5"));
    rows.push_back(row);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"Деревообробні верстати: |од.,од.,од.",
                                            "Зварювальні пости: Ремонт обладнання |пост,пост,пост"}));
}

}  // namespace
