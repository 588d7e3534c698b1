// Tables 9.1 and 9.2 of the proposals-and-control page: T9X.DB built from
// the proposals with their sources and substances, its order, headings,
// values and texts under the options, read back through pxlib.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "common/storedtext.h"
#include "prep/control/f_ctrl.h"
#include "prep/kit/dat.h"
#include "prep/kit/testing/fixture.h"
#include "runtime/tables/table.h"
#include "runtime/text/datetime.h"
#include "runtime/text/format.h"
#include "runtime/text/strings.h"
#include "runtime/ui/testing/harness.h"

namespace prep {
namespace {

namespace fs = std::filesystem;
namespace th = rt::ui::testing;
using rt::tables::Value;
using testing::num;
using testing::outputOf;
using testing::pxcheckOutput;
using testing::readFile;
using testing::str;

// The optional from encodeDate is dereferenced unchecked, so callers must pass a date that exists,
// such as 2026, 1, 1.
Value day(int y, int m, int d) { return Value::date(*rt::text::encodeDate(y, m, d)); }

// One field of a row as pxlib gives it: empty for null, numbers with up to
// 15 significant digits, dates as yyyy-mm-dd, text decoded from the stored
// form.
std::string shown(const std::string& type, const std::string& raw) {
  // The type is not looked at before this test, so a null of any field type comes out as an empty
  // string.
  if (raw == "NULL") return "";
  // Types are pxlib's numeric codes as text: 6 is a number, 2 a date, and whatever is left is
  // handled as text at the end.
  if (type == "6") {
    std::ostringstream out;
    // Fifteen digits in the default notation hide the rounding noise of doubles: a stored 0.1 +
    // 0.2 shows as 0.3, and 150.0 as plain 150, so expected rows can be written as short literals.
    out.precision(15);
    out << std::strtod(raw.c_str(), nullptr);
    return out.str();
  }
  if (type == "2") {
    // pxlib gives an empty date as the smallest 32-bit number.
    if (raw == "-2147483648") return "";
    using namespace std::chrono;
    // Paradox counts days from 1 for 1 January of year 1, so one is taken off before the days are
    // added: raw 1 gives 0001-01-01, raw 32 gives 0001-02-01.
    const year_month_day ymd{sys_days{year{1} / January / 1} + days{std::stol(raw) - 1}};
    // Ten characters and the closing zero are needed for a four-digit year; the rest is slack, and
    // snprintf cuts rather than overruns.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()));
    return buf;
  }
  return common::DecodeStoredText(raw);
}

// Undoes the escaping of a line of fields: a backslash makes the next character literal, so a\|b|c
// gives the two fields "a|b" and "c".
std::vector<std::string> splitBars(const std::string& line) {
  // Starting with one field means an empty line gives one empty field, and a bar at the end of a
  // line gives an empty last field, so positions stay in step with the header.
  std::vector<std::string> out(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    // A backslash that ends the line has nothing to escape, and falls through to be kept as an
    // ordinary character.
    if (line[i] == '\\' && i + 1 < line.size()) {
      out.back() += line[++i];
    } else if (line[i] == '|') {
      out.emplace_back();
    } else {
      out.back() += line[i];
    }
  }
  return out;
}

// The rows of a Paradox table read by pxlib, each field by name.
struct PxTable {
  // Filled by readPx with the column declarations as pxlib prints them. readOwn leaves it empty,
  // and build copies it across.
  std::string header;
  // Rows stay in table order, which the tests compare, but a map forgets the order of the columns;
  // columns() brings that back from a list of names.
  std::vector<std::map<std::string, std::string>> rows;
};

// Parses the text dump of the table: the first line declares the fields, each later line is one
// record. The declared type of a field decides how shown() renders its value.
PxTable readPx(const std::string& path) {
  const std::string out = pxcheckOutput(path, true, true);
  std::istringstream in(out);
  PxTable t;
  std::getline(in, t.header);
  std::vector<std::pair<std::string, std::string>> fields;  // name, type
  // Declarations are parted by commas and values by bars; turning the commas into bars lets one
  // splitter serve both.
  for (const auto& f : splitBars(rt::text::replaceAll(t.header, ",", "|"))) {
    const auto colon = f.find(':');
    // A declaration reads name:type:size, so "MG_M3:6:8" gives the name MG_M3 and the type "6";
    // the size is dropped here.
    fields.emplace_back(f.substr(0, colon), f.substr(colon + 1, f.find(':', colon + 1) - colon - 1));
  }
  for (std::string line; std::getline(in, line);) {
    // Values pair with fields by position. A line with too few values leaves the last fields out
    // of the map instead of making them empty, and build() then throws on the missing name.
    const auto values = splitBars(line);
    std::map<std::string, std::string> row;
    for (std::size_t i = 0; i < fields.size() && i < values.size(); ++i)
      row[fields[i].first] = shown(fields[i].second, values[i]);
    t.rows.push_back(std::move(row));
  }
  return t;
}

// The same rows read by the table layer, which tells an empty number from 0.
PxTable readOwn(const std::string& path) {
  const auto t = rt::tables::Table::open(path);
  PxTable out;
  // Names are read apart from the records, and the scan below relies on their order being that of
  // the values in a record.
  const auto fields = rt::tables::Table::readFields(path);
  // The callback gives each row the same text form as shown() does, so the two readings can be
  // compared field by field.
  t->scan([&](int64_t, const rt::tables::Record& r) {
    std::map<std::string, std::string> row;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const Value& v = r[i];
      // Stays empty when the value is null, which is the one difference from pxlib's reading:
      // there an empty number arrives as 0.
      std::string text;
      if (v.kind() == rt::tables::ValueKind::String) {
        text = common::DecodeStoredText(v.asString());
      } else if (v.kind() == rt::tables::ValueKind::Date) {
        const auto ymd = rt::text::decodeDate(v.asDate());
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", ymd.year, ymd.month, ymd.day);
        text = buf;
      } else if (!v.isNull()) {
        // Values that are neither text nor date are taken as numbers, with the same 15 digits as
        // in shown(); another precision here would make equal values differ.
        std::ostringstream o;
        o.precision(15);
        o << v.asFloat();
        text = o.str();
      }
      row[fields[i].name] = text;
    }
    out.rows.push_back(std::move(row));
    return true;
  });
  return out;
}

// Joins the named fields of each row with bars, in the order asked for, so a whole table compares
// as a list of strings. A name the row does not have gives "?", which shows up as a mismatch and
// does not throw.
std::vector<std::string> columns(const PxTable& t, const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const auto& row : t.rows) {
    std::string line;
    for (std::size_t i = 0; i < names.size(); ++i) line += (i ? "|" : "") + (row.count(names[i]) ? row.at(names[i]) : "?");
    out.push_back(line);
  }
  return out;
}

// The column order behind the eleven-part expected lines of the options test; moving a name here
// means rewriting those lines.
const std::vector<std::string> kLine = {"FLAG",  "ISTOCHN", "BASE_IST", "GR_OBLIK", "SUBST",   "NAME_SUBST",
                                        "MG_M3", "GS",      "NORM_MG",  "KGG",      "NORM_ADD"};

// Tests fill this by position, as in {true, false, false, false, true, false, false}, so the order
// of the members is part of every call. A new option belongs at the end, and in set() too.
struct Options {
  bool specNames, sortGrNorm, commonGrNorm, mg92, sum2tp, sumClassNorm, sumGrNorm;
};

// A test lays its source tables, builds T9X.DB through the page and compares the rows. The tables
// needed are IST.DB from sources(), SUB.DB and SUBA.DB from substances() and CTRL.DB from
// proposals(); standard() lays all of them with one shared set of data.
class T9xBuild : public ::testing::Test {
 protected:
  // Declared first because the installation and the database folder are made from it; members are
  // destroyed in reverse order, so it also outlives them.
  testing::TempDir dir;
  testing::Installation install{dir};
  testing::DatabaseFolder folder{dir};
  std::unique_ptr<TFormCtrl> page;

  // Prepares only what the tests share: the page, the reference folder and the 2-TP codes. The
  // tables of the database itself are left to each test.
  void SetUp() override {
    th::app();
    page = std::make_unique<TFormCtrl>();
    folder.data.NSIPath = install.nsi;
    // The 2-TP codes: the whole thousands below 6000 and above 9000 get
    // headings, 6000 does not, 3017 is no group.
    fs::remove(install.nsi + "/OBLIK.DBF");
    // 3017 is also the own 2-TP code of substance 2902 in standard(). Its presence here checks
    // that a code which is not a whole thousand gets no heading even when it has a name.
    std::vector<NamedValues> oblik;
    for (const auto& [code, name] : std::vector<std::pair<int, const char*>>{
             {3000, "Речовини у вигляді суспендованих твердих частинок"},
             {3017, "Пил двох кодів"},
             {4000, "Оксиди"},
             {6000, "Метали"},
             {10000, "Парникові гази"}})
      oblik.push_back({{"GR_OBLIK", num(code)}, {"NAME_UKR", str(name)}});
    testing::makeLayoutTable(install.nsi + "/OBLIK.DBF", "OBLIK.DBF", oblik);
  }
  std::string t9x() const { return folder.dozvil("T9X.DB"); }

  // Takes pairs of source number and BASE_IST mark. The other fields are computed from the number,
  // so a line joined to the wrong source is seen at once: source 3 has X 30, Y 60, height 33 and
  // flow 4.5.
  void sources(const std::vector<std::pair<int, const char*>>& marks) {
    std::vector<NamedValues> ist;
    for (const auto& [n, base] : marks)
      ist.push_back({{"ISTOCHN", num(n)}, {"BASE_IST", str(base)}, {"TYPE_IST", str("О")}, {"X_1", num(n * 10)},
                     {"Y_1", num(n * 20)}, {"L", num(n + 30)}, {"NRASHOD", num(n * 1.5)}});
    testing::makeLayoutTable(folder.dozvil("IST.DB"), "IST.DB", ist);
  }
  // A substance: its norm group, its own code, name and 2-TP code, and those
  // tables 9.x show it under.
  struct Substance {
    int subst;
    Value grNorm;
    const char* name;
    int grOblik;
    int substGr;
    const char* nameGr;
    int grOblikGr;
  };
  // Writes both tables from one list so that they agree on the codes. SUB.DB gets the norm group
  // and the own name; SUBA.DB gets the own name and code beside those of the 9.x line, between
  // which the specNames option chooses.
  void substances(const std::vector<Substance>& list) {
    std::vector<NamedValues> sub, suba;
    for (const auto& s : list) {
      // Names go in encoded to the stored form, as the readers above decode every text on the way
      // back.
      sub.push_back({{"SUBST", num(s.subst)}, {"GR_NORM", s.grNorm}, {"GR_OBLIK", num(s.grOblik)},
                     {"NAME_SUBST", str(common::EncodeStoredText(s.name))}});
      suba.push_back({{"SUBST", num(s.subst)}, {"NAME_SUBST", str(common::EncodeStoredText(s.name))},
                      {"GR_OBLIK", num(s.grOblik)}, {"SUBST_N", num(s.subst)}, {"SUBST_GR", num(s.substGr)},
                      {"NAME_SUBST_GR", str(common::EncodeStoredText(s.nameGr))}, {"GR_OBLIK_GR", num(s.grOblikGr)}});
    }
    testing::makeLayoutTable(folder.dozvil("SUB.DB"), "SUB.DB", sub);
    testing::makeLayoutTable(folder.dozvil("SUBA.DB"), "SUBA.DB", suba);
  }
  // Lays CTRL.DB whole. A test that needs other proposals removes the old file before calling this
  // again.
  void proposals(const std::vector<NamedValues>& rows) { testing::makeLayoutTable(folder.dozvil("CTRL.DB"), "CTRL.DB", rows); }

  // Main sources 1 (a Cyrillic О) and 3 (a Latin O), another source 2.
  // Particles 2902 and 2907 fold into one 9.x line 2900 of 2-TP code 3000,
  // 2908 and 2909 into 2910 of 3001; 301, 303 and 337 are organic
  // compounds of the 2-TP group 4000, 6123 is of group 6000, which gets no
  // heading.
  void standard() {
    // The marks 1 and 3 look alike in print but are different letters, and both must count as main
    // sources: expected lines show О for source 1 and O for source 3.
    sources({{1, "О"}, {2, "Н"}, {3, "O"}});
    substances({{2902, num(1), "Пил А", 3017, 2900, "Пил", 3000},
                {2907, num(1), "Пил Б", 3040, 2900, "Пил", 3000},
                {2908, num(4), "Пил В", 3001, 2910, "Пил В+Г", 3001},
                {2909, num(4), "Пил Г", 3001, 2910, "Пил В+Г", 3001},
                {301, num(5), "Речовина 301", 4001, 301, "Речовина 301", 4001},
                {303, num(5), "Речовина 303", 4002, 303, "Речовина 303", 4002},
                {337, num(5), "Речовина 337", 4037, 337, "Речовина 337", 4037},
                {6123, num(4), "Ртуть", 6123, 6123, "Ртуть", 6123}});
    // ISTOCHN SUBST ZGDV ZGS GG(g/h) GDV RASHOD1 RASHOD2, EXCL
    const auto row = [](int ist, int subst, Value zgdv, Value zgs, Value gg, Value gdv, Value r1, Value r2,
                        Value excl = Value()) {
      // Null values are passed on as they are, since an empty bound and a bound of 0 mean
      // different things to the build.
      return NamedValues{{"ISTOCHN", num(ist)}, {"SUBST", num(subst)}, {"ZGDV", zgdv}, {"ZGS", zgs}, {"GG", gg},
                         {"GDV", gdv},          {"RASHOD1", r1},       {"RASHOD2", r2}, {"EXCL", excl}};
    };
    // A null value, for fields the proposal leaves empty.
    const Value none;
    // An exclusion mark counts only for the table its source goes to. So 1/6123 marked 9.2 and
    // 2/301 marked 9.1 both appear, while 2/303 marked 9.2 does not. Substances 304 and 305 are in
    // no expected line: the first is marked 9.1 at a main source, the second has neither a limit
    // in g/s nor a standard. Mass flows are in g/h, and come out divided by 1000.
    std::vector<NamedValues> rows = {
        row(1, 2902, num(150), num(0.5), num(500), num(150), num(0), num(1000)),
        row(1, 2907, num(150), num(0.25), num(250), num(150), num(0), num(1000)),
        row(1, 301, num(20), num(0.125), num(125), num(50), num(100), num(0)),
        row(1, 303, num(30), num(0.0625), num(62.5), num(50), num(100), num(0)),
        row(1, 6123, none, num(0.001), num(4), none, none, none, str("9.2 ")),
        row(1, 304, num(5), num(1), num(100), none, none, none, str("8.1 9.1 ")),
        row(1, 305, num(5), none, num(100), none, none, none),
        row(2, 301, num(20), num(0.5), num(1000), num(50), num(100), num(500), str("9.1 12.1 ")),
        row(2, 303, num(30), num(0.01), num(250), num(50), num(100), num(500), str("9.2 ")),
        row(3, 2908, num(150), num(0.25), num(125), num(150), num(0), num(1000)),
        row(3, 2909, num(150), num(0.25), num(125), num(150), num(0), num(1000)),
        row(3, 301, num(20), num(0.125), num(125), num(50), num(100), num(0)),
        row(3, 303, num(30), num(0.0625), num(62.5), num(50), num(100), num(0)),
        row(3, 337, num(10), num(0.25), num(250), num(20), num(0), num(0)),
    };
    // Rows are reached by position here and below, so a row put in before 1/301 would shift the
    // additions. This is the only first-stage term in the set, hence a heading dated 2026-01-01
    // has taken it from 2902.
    rows[0].push_back({"TEND", day(2026, 1, 1)});
    // The second stage of 1/301.
    for (const auto& [f, v] : std::vector<std::pair<const char*, Value>>{{"ZGDV2", num(15)},
                                                                       {"ZGS2", num(0.5)},
                                                                       {"GDV2", num(40)},
                                                                       {"RASHOD12", num(0)},
                                                                       {"RASHOD22", num(200)},
                                                                       {"TEND2", day(2030, 1, 1)}})
      rows[2].push_back({f, v});
    proposals(rows);
  }

  // Sets all seven boxes, on or off, so a build does not depend on what an earlier one in the same
  // test left checked.
  void set(const Options& o) {
    page->CheckBox3k->setChecked(o.specNames);
    page->CheckBoxSortGrNorm->setChecked(o.sortGrNorm);
    page->CheckBoxGrNorm->setChecked(o.commonGrNorm);
    page->CheckBoxMg->setChecked(o.mg92);
    page->CheckBoxSum2TP->setChecked(o.sum2tp);
    page->CheckBoxSumCl->setChecked(o.sumClassNorm);
    page->CheckBoxSumGr->setChecked(o.sumGrNorm);
  }
  // Builds afresh and returns the rows with empty numbers kept empty. Both readers must agree on
  // every field first; the result is then the table layer's rows under pxlib's header.
  PxTable build(const Options& o) {
    set(o);
    // BuildT9XTable leaves an existing table alone and returns false, so without the removal a
    // second build in one test would fail the expectation below.
    fs::remove(t9x());
    EXPECT_TRUE(page->BuildT9XTable());
    // pxlib reads the same rows; it gives an empty number as 0, and text
    // with the trailing blanks the file holds, which the table layer drops.
    const PxTable px = readPx(t9x());
    // Not const, because the loop below puts back the trailing blanks that this reader drops.
    PxTable own = readOwn(t9x());
    // Counted apart from the field comparison, which stops at the shorter of the two and would
    // pass over surplus rows.
    EXPECT_EQ(px.rows.size(), own.rows.size());
    for (std::size_t i = 0; i < px.rows.size() && i < own.rows.size(); ++i)
      for (auto& [field, value] : own.rows[i]) {
        // Throws when pxlib's row lacks the field, so a column seen by one reader only cannot go
        // unnoticed.
        const std::string& seen = px.rows[i].at(field);
        // Texts that differ in trailing blanks only take pxlib's form. Expected conditions such as
        // "від 100 до 500 г/год " end in a blank that would be lost otherwise.
        if (seen != value && rt::text::trimRight(seen) == value) value = seen;
        // An empty value against "0" is accepted as the same null number; the reverse, a 0 in the
        // table layer's row against an empty text, is reported.
        if (!(seen == value || (value.empty() && seen == "0")))
          ADD_FAILURE() << "row " << i << " " << field << ": " << seen << " / " << value;
      }
    // readOwn has no header of its own, and the test of the declared fields compares this one.
    own.header = px.header;
    return own;
  }
};

// FLAG|ISTOCHN|BASE_IST|GR_OBLIK|SUBST|NAME_SUBST|MG_M3|GS|NORM_MG|KGG|NORM_ADD
const char* const kHead3000 = "||Суспендовані тверді частинки, в т.ч.:|||||";
// Continues a line that already holds flag, source, mark and code: an empty SUBST, the name from
// OBLIK.DBF with its ending, then five empty fields. The heading of 3000 has a text of its own,
// which is not the name laid in SetUp.
const char* const kHead4000 = "||Оксиди, в т.ч.:|||||";

// One set of data is built under seven option sets, and the full list of lines is compared each
// time, so order, headings, values and shared-standard texts are checked together.
TEST_F(T9xBuild, TheLinesHeadingsAndValuesFollowTheOptions) {
  standard();
  // Traced from standard(): 1/303 has 62.5 g/h, below its lower bound of 100, so limit and
  // standard stay empty. The second stage of 1/301 turns 0.5 g/s into 1.8 kg/h. The class heading
  // of source 1 adds 0.125 and 0.0625 to 0.1875 and leaves that second stage out. The group
  // heading of source 3 also adds 337's 0.25 to reach 0.4375, and shows 50 mg/m3 where the
  // members' limits of 20, 30 and 10 would add up to 60.
  const struct {
    // Printed through the trace when a case fails, since all cases share the same comparison line.
    const char* what;
    Options options;
    // Whole lines in table order, with the fields of kLine between bars.
    std::vector<std::string> rows;
  } cases[] = {
      {"the defaults: 9.x names, 2-TP headings",
       {true, false, false, false, true, false, false},
       {
           // Particles under their 9.x name keep the common limit of 150;
           // norm group 1 stays outside the 2-TP groups.
           "|1|О|3000|2900|Пил|150|0.75|150|0.75|",
           "|1|О|6123|6123|Ртуть||0.001||0.004|",
           std::string("2ТП|1|О|4000") + kHead4000,
           "|1|О|4001|301|Речовина 301|20|0.125|50|0.125|",
           "|1|О|4001|301|Речовина 301|15|0.5|40|1.8|",
           "|1|О|4002|303|Речовина 303||0.0625||0.0625|",
           std::string("2ТП|2|Н|4000") + kHead4000,
           "|2|Н|4001|301|Речовина 301||0.5||1|",
           std::string("2ТП|3|O|3000") + kHead3000,
           // 2-TP code 3001: the limits add up.
           "|3|O|3001|2910|Пил В+Г|300|0.5|150|0.25|",
           std::string("2ТП|3|O|4000") + kHead4000,
           "|3|O|4001|301|Речовина 301|20|0.125|50|0.125|",
           "|3|O|4002|303|Речовина 303||0.0625||0.0625|",
           "|3|O|4037|337|Речовина 337|10|0.25|20|0.25|",
       }},
      {"own names, 2-TP headings: the ungrouped substances of a source first",
       {false, false, false, false, true, false, false},
       {
           "|1|О|6123|6123|Ртуть||0.001||0.004|",
           std::string("2ТП|1|О|3000") + kHead3000,
           "|1|О|3017|2902|Пил А|150|0.5|150|0.5|",
           "|1|О|3040|2907|Пил Б|150|0.25|150|0.25|",
           std::string("2ТП|1|О|4000") + kHead4000,
           "|1|О|4001|301|Речовина 301|20|0.125|50|0.125|",
           "|1|О|4001|301|Речовина 301|15|0.5|40|1.8|",
           "|1|О|4002|303|Речовина 303||0.0625||0.0625|",
           std::string("2ТП|2|Н|4000") + kHead4000,
           "|2|Н|4001|301|Речовина 301||0.5||1|",
           std::string("2ТП|3|O|3000") + kHead3000,
           "|3|O|3001|2908|Пил В|150|0.25|150|0.125|",
           "|3|O|3001|2909|Пил Г|150|0.25|150|0.125|",
           std::string("2ТП|3|O|4000") + kHead4000,
           "|3|O|4001|301|Речовина 301|20|0.125|50|0.125|",
           "|3|O|4002|303|Речовина 303||0.0625||0.0625|",
           "|3|O|4037|337|Речовина 337|10|0.25|20|0.25|",
       }},
      {"a standard shared by the class, mg/m3 in 9.2 always",
       {false, false, true, true, false, false, false},
       {
           "|1|О|3017|2902|Пил А|150|0.5|150|0.5|для Пил А, Пил Б",
           "|1|О|3040|2907|Пил Б|150|0.25|150|0.25|для Пил А, Пил Б",
           "|1|О|4001|301|Речовина 301|20|0.125|50|0.125|для Речовина 301, Речовина 303",
           // Its second-stage standard is another: not shared.
           "|1|О|4001|301|Речовина 301|15|0.5|40|1.8|",
           // Below its range, yet the class holds more: shared.
           "|1|О|4002|303|Речовина 303|30|0.0625|50|0.0625|для Речовина 301, Речовина 303",
           "|1|О|6123|6123|Ртуть||0.001||0.004|",
           // The class counts 2/303, which 9.2 leaves out.
           "|2|Н|4001|301|Речовина 301|20|0.5|50|1|для Речовина 301, Речовина 303",
           "|3|O|3001|2908|Пил В|150|0.25|150|0.125|",
           "|3|O|3001|2909|Пил Г|150|0.25|150|0.125|",
           "|3|O|4001|301|Речовина 301|20|0.125|50|0.125|для Речовина 301, Речовина 303",
           "|3|O|4002|303|Речовина 303|30|0.0625|50|0.0625|для Речовина 301, Речовина 303",
           // Alone in its class.
           "|3|O|4037|337|Речовина 337|10|0.25|20|0.25|",
       }},
      {"mg/m3 in 9.2 without a standard",
       {false, false, false, true, false, false, false},
       {
           "|1|О|3017|2902|Пил А|150|0.5|150|0.5|",
           "|1|О|3040|2907|Пил Б|150|0.25|150|0.25|",
           "|1|О|4001|301|Речовина 301|20|0.125|50|0.125|",
           "|1|О|4001|301|Речовина 301|15|0.5|40|1.8|",
           "|1|О|4002|303|Речовина 303||0.0625||0.0625|",
           "|1|О|6123|6123|Ртуть||0.001||0.004|",
           "|2|Н|4001|301|Речовина 301|20|0.5||1|",
           "|3|O|3001|2908|Пил В|150|0.25|150|0.125|",
           "|3|O|3001|2909|Пил Г|150|0.25|150|0.125|",
           "|3|O|4001|301|Речовина 301|20|0.125|50|0.125|",
           "|3|O|4002|303|Речовина 303||0.0625||0.0625|",
           "|3|O|4037|337|Речовина 337|10|0.25|20|0.25|",
       }},
      {"by norm groups, with class and group headings",
       {false, true, false, false, false, true, true},
       {
           // The particles' group is one class: only the class heading.
           "КЛАС|1|О|||Cуспендовані тверді частинки недиференційовані за складом, в т.ч:|150|0.75|150|0.75|",
           "|1|О|3017|2902|Пил А|150|0.5|150|0.5|",
           "|1|О|3040|2907|Пил Б|150|0.25|150|0.25|",
           "|1|О|6123|6123|Ртуть||0.001||0.004|",
           "КЛАС|1|О|||Органічні сполуки одного класу:|50|0.1875|50|0.1875|",
           "|1|О|4001|301|Речовина 301|20|0.125|50|0.125|",
           "|1|О|4001|301|Речовина 301|15|0.5|40|1.8|",
           "|1|О|4002|303|Речовина 303||0.0625||0.0625|",
           // Above its class's upper bound: no heading.
           "|2|Н|4001|301|Речовина 301||0.5||1|",
           "|3|O|3001|2908|Пил В|150|0.25|150|0.125|",
           "|3|O|3001|2909|Пил Г|150|0.25|150|0.125|",
           // Two classes in the group; 337 alone in its class.
           "ГРУПА|3|O|||Органічні сполуки, в т.ч.:|50|0.4375|50|0.4375|",
           "|3|O|4037|337|Речовина 337|10|0.25|20|0.25|",
           "КЛАС|3|O|||Органічні сполуки одного класу:|50|0.1875|50|0.1875|",
           "|3|O|4001|301|Речовина 301|20|0.125|50|0.125|",
           "|3|O|4002|303|Речовина 303||0.0625||0.0625|",
       }},
      {"by norm groups with group headings, 9.x names: none for group 1",
       {true, true, false, false, false, false, true},
       {
           "|1|О|3000|2900|Пил|150|0.75|150|0.75|",
           "|1|О|6123|6123|Ртуть||0.001||0.004|",
           "ГРУПА|1|О|||Органічні сполуки, в т.ч.:|50|0.1875|50|0.1875|",
           "|1|О|4001|301|Речовина 301|20|0.125|50|0.125|",
           "|1|О|4001|301|Речовина 301|15|0.5|40|1.8|",
           "|1|О|4002|303|Речовина 303||0.0625||0.0625|",
           "|2|Н|4001|301|Речовина 301||0.5||1|",
           "|3|O|3001|2910|Пил В+Г|300|0.5|150|0.25|",
           "ГРУПА|3|O|||Органічні сполуки, в т.ч.:|50|0.4375|50|0.4375|",
           "|3|O|4037|337|Речовина 337|10|0.25|20|0.25|",
           "|3|O|4001|301|Речовина 301|20|0.125|50|0.125|",
           "|3|O|4002|303|Речовина 303||0.0625||0.0625|",
       }},
      {"by norm groups with group headings, own names",
       {false, true, false, false, false, false, true},
       {
           "ГРУПА|1|О|||Cуспендовані тверді частинки недиференційовані за складом, в т.ч.:|150|0.75|150|0.75|",
           "|1|О|3017|2902|Пил А|150|0.5|150|0.5|",
           "|1|О|3040|2907|Пил Б|150|0.25|150|0.25|",
           "|1|О|6123|6123|Ртуть||0.001||0.004|",
           "ГРУПА|1|О|||Органічні сполуки, в т.ч.:|50|0.1875|50|0.1875|",
           "|1|О|4001|301|Речовина 301|20|0.125|50|0.125|",
           "|1|О|4001|301|Речовина 301|15|0.5|40|1.8|",
           "|1|О|4002|303|Речовина 303||0.0625||0.0625|",
           "|2|Н|4001|301|Речовина 301||0.5||1|",
           "|3|O|3001|2908|Пил В|150|0.25|150|0.125|",
           "|3|O|3001|2909|Пил Г|150|0.25|150|0.125|",
           "ГРУПА|3|O|||Органічні сполуки, в т.ч.:|50|0.4375|50|0.4375|",
           "|3|O|4037|337|Речовина 337|10|0.25|20|0.25|",
           "|3|O|4001|301|Речовина 301|20|0.125|50|0.125|",
           "|3|O|4002|303|Речовина 303||0.0625||0.0625|",
       }},
  };
  // Cases run on the same page and the same source tables, so they also check that switching
  // options leaves nothing behind from the case before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PxTable t = build(c.options);
    EXPECT_EQ(columns(t, kLine), c.rows);
  }
}

// Checks the fields the options test leaves out. Those of the source are joined from IST.DB, the
// term comes from the proposal, and condition and comment are composed by the build.
TEST_F(T9xBuild, TheRowsCarryTheirSourceTermConditionAndComment) {
  standard();
  // Own names with 2-TP headings, so the lines come in the order of the second case of the options
  // test.
  const PxTable t = build({false, false, false, false, true, false, false});
  // pxlib reads the table with the declared fields in their order.
  EXPECT_EQ(t.header,
            "BASE_IST:1:20,ISTOCHN:6:8,GR_OBLIK:6:8,SUBST:6:8,NAME_SUBST:1:255,MG_M3:6:8,GS:6:8,NORM_MG:6:8,"
            "NORM_ADD:1:255,COMMENT:1:255,NORM_GR:1:255,TEND:2:4,NORM_COND:1:255,H:6:8,RASHOD:6:8,X:6:8,Y:6:8,"
            "KGG:6:8,FLAG:1:20");
  // A main source's line has a condition when its standard applies and a comment when it does not.
  // 6123 has no standard or bounds, so its comment gives no reason; 303 names the bound of 100 g/h
  // it falls below. With both bounds 0, as for 337, the condition is a dash.
  EXPECT_EQ(columns(t, {"FLAG", "SUBST", "H", "RASHOD", "X", "Y", "TEND", "NORM_COND", "COMMENT", "NORM_GR"}),
            (std::vector<std::string>{
                "|6123|31|1.5|10|20|||"
                "Для речовини Ртуть граничнодопустимий викид, відповідно до законодавства, не встановлено.|",
                // A heading holds its source, code, name and flag only.
                "2ТП|||||||||",
                "|2902|31|1.5|10|20|2026-01-01|Величина масової витрати до 1000 г/год||",
                "|2907|31|1.5|10|20||Величина масової витрати до 1000 г/год||",
                "2ТП|||||||||",
                "|301|31|1.5|10|20||Величина масової витрати 100 г/год або більше||",
                "|301|31|1.5|10|20|2030-01-01|Величина масової витрати до 200 г/год||",
                "|303|31|1.5|10|20|||Для речовини Речовина 303 граничнодопустимий викид, відповідно до "
                "законодавства, не встановлено, так як величина масової витрати менше 100 г/год.|",
                "2ТП|||||||||",
                // Another source gets no comment.
                "|301|32|3|20|40||||",
                "2ТП|||||||||",
                "|2908|33|4.5|30|60||Величина масової витрати до 1000 г/год||",
                "|2909|33|4.5|30|60||Величина масової витрати до 1000 г/год||",
                "2ТП|||||||||",
                "|301|33|4.5|30|60||Величина масової витрати 100 г/год або більше||",
                "|303|33|4.5|30|60|||Для речовини Речовина 303 граничнодопустимий викид, відповідно до "
                "законодавства, не встановлено, так як величина масової витрати менше 100 г/год.|",
                "|337|33|4.5|30|60||-||",
            }));
  // The texts are held in the stored form.
  const auto t9 = rt::tables::Table::open(t9x());
  // Collected straight from the table layer without decoding, unlike the rows above, because the
  // stored form itself is under test here.
  std::vector<std::string> names;
  t9->scan([&](int64_t, const rt::tables::Record& r) {
    names.push_back(r[static_cast<std::size_t>(t9->fieldIndex("NAME_SUBST"))].asString());
    return true;
  });
  // Row 0 is 6123, which is in no group with a heading, so row 1 is the heading of 3000. In the
  // stored form і is held as ў.
  EXPECT_EQ(names.at(1), "Суспендованў твердў частинки, в т.ч.:");
}

// One proposal of a main source (or another), as its line shows it.
TEST_F(T9xBuild, TheStandardOfALineDependsOnItsMassFlow) {
  // Source 1 is a main source and source 2 is not, so the last case can show that the same flow
  // outside the range gets no comment there.
  sources({{1, "О"}, {2, "Н"}});
  substances({{301, num(5), "Речовина", 301, 301, "Речовина", 301}});
  const Value none;
  // Both bounds belong to the range: 100 and 500 g/h keep the standard, 99 and 501 lose it. An
  // upper bound of 0 means no limit above, so 1000000 g/h still passes, while a null bound on
  // either side puts the flow out of range. With a null standard but bounds that hold, limit and
  // condition are shown and only NORM_MG stays empty.
  const struct {
    int ist;
    Value gg, gdv, r1, r2;
    // Limit and standard are emptied together when the flow is out of range, so both are compared
    // along with the text that explains it.
    const char* result;  // MG_M3|NORM_MG|NORM_COND|COMMENT
  } cases[] = {
      {1, num(100), num(50), num(100), num(500), "20|50|Величина масової витрати від 100 до 500 г/год |"},
      {1, num(500), num(50), num(100), num(500), "20|50|Величина масової витрати від 100 до 500 г/год |"},
      {1, num(99), num(50), num(100), num(500),
       "|||Для речовини Речовина граничнодопустимий викид, відповідно до законодавства, не встановлено, так як "
       "величина масової витрати менше 100 г/год."},
      {1, num(501), num(50), num(100), num(2.5),
       "|||Для речовини Речовина граничнодопустимий викид, відповідно до законодавства, не встановлено, так як "
       "величина масової витрати більше 2,5 г/год."},
      // No upper bound.
      {1, num(1e6), num(50), num(100), num(0), "20|50|Величина масової витрати 100 г/год або більше|"},
      // An empty bound: not in range.
      {1, num(100), num(50), none, num(500),
       "|||Для речовини Речовина граничнодопустимий викид, відповідно до законодавства, не встановлено, так як "
       "величина масової витрати більше 500 г/год."},
      {1, num(100), num(50), num(100), none,
       "|||Для речовини Речовина граничнодопустимий викид, відповідно до законодавства, не встановлено, так як "
       "величина масової витрати більше  г/год."},
      {1, num(100), none, num(0), num(500), "20||Величина масової витрати до 500 г/год|"},
      {1, num(100), none, none, none,
       "|||Для речовини Речовина граничнодопустимий викид, відповідно до законодавства, не встановлено."},
      {2, num(99), num(50), num(100), num(500), "|||"},
  };
  for (const auto& c : cases) {
    // Names the case by source and mass flow; going through shown() turns "100.000000" into "100".
    // Two cases may share a trace, as several use 100.
    SCOPED_TRACE(std::to_string(c.ist) + " " + shown("6", std::to_string(c.gg.asFloat())));
    // Only the bounds, the standard and the flow vary. ZGDV stays 20, so an empty MG_M3 in a
    // result comes from the range test and not from the data.
    proposals({{{"ISTOCHN", num(c.ist)}, {"SUBST", num(301)}, {"ZGDV", num(20)}, {"ZGS", num(0.1)}, {"GG", c.gg},
                {"GDV", c.gdv}, {"RASHOD1", c.r1}, {"RASHOD2", c.r2}}});
    const PxTable t = build({true, false, false, false, true, false, false});
    // Stops the test on a wrong count, because the next line reads row 0.
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(columns(t, {"MG_M3", "NORM_MG", "NORM_COND", "COMMENT"}).at(0), c.result);
    // Clears the way for the next case, which lays CTRL.DB again.
    fs::remove(folder.dozvil("CTRL.DB"));
  }
}

}  // namespace
}  // namespace prep

namespace prep {
namespace {

// Class and group headings are both on with the order by norm groups. Source 1's organics form a
// single class and get a class heading only; source 3's form two classes, so a group heading
// stands above them as well.
TEST_F(T9xBuild, AHeadingCarriesItsTotalsTermAndCondition) {
  standard();
  const PxTable t = build({false, true, false, false, false, true, true});
  std::vector<std::string> headings;
  // FLAG comes first in the joined line, so a line that starts with a bar has no flag and is an
  // ordinary one. The last field asked for, X, must be empty: a heading carries no source
  // coordinates.
  for (const auto& line : columns(t, {"FLAG", "ISTOCHN", "MG_M3", "GS", "KGG", "NORM_MG", "TEND", "NORM_COND", "X"}))
    if (line[0] != '|') headings.push_back(line);
  EXPECT_EQ(headings, (std::vector<std::string>{
                          "КЛАС|1|150|0.75|0.75|150|2026-01-01|Величина масової витрати до 1000 г/год|",
                          "КЛАС|1|50|0.1875|0.1875|50||Величина масової витрати 100 г/год або більше|",
                          "ГРУПА|3|50|0.4375|0.4375|50||Величина масової витрати 100 г/год або більше|",
                          "КЛАС|3|50|0.1875|0.1875|50||Величина масової витрати 100 г/год або більше|",
                      }));
}

// Two proposals differ in each value that is combined, so every expected figure shows which of the
// two, or which sum, was taken.
TEST_F(T9xBuild, SubstancesOfOneLineFoldIntoIt) {
  sources({{1, "О"}});
  substances({{2908, num(4), "Пил В", 3001, 2910, "Пил В+Г", 3001},
              {2909, num(4), "Пил Г", 3001, 2910, "Пил В+Г", 3001}});
  proposals({{{"ISTOCHN", num(1)}, {"SUBST", num(2908)}, {"ZGDV", num(30)}, {"ZGS", num(0.25)}, {"GG", num(125)},
              {"GDV", num(150)}, {"RASHOD1", num(0)}, {"RASHOD2", num(1000)}, {"TEND", day(2027, 5, 1)}},
             {{"ISTOCHN", num(1)}, {"SUBST", num(2909)}, {"ZGDV", num(40)}, {"ZGS", num(0.5)}, {"GG", num(250)},
              {"GDV", num(100)}, {"RASHOD1", num(50)}, {"RASHOD2", num(800)}, {"TEND", day(2028, 5, 1)}}});
  // Worked through: limits 30 + 40 = 70 mg/m3 and 0.25 + 0.5 = 0.75 g/s, flow 125 + 250 = 375 g/h
  // or 0.375 kg/h, standard 100 out of 150 and 100. The bounds become 50 and 800, and 375 lies
  // between them, so the standard is shown.
  const PxTable t = build({true, false, false, false, false, false, false});
  // The sums, the smallest standard, the largest lower and the smallest
  // upper bound, the latest term.
  EXPECT_EQ(columns(t, {"SUBST", "NAME_SUBST", "MG_M3", "GS", "KGG", "NORM_MG", "NORM_COND", "TEND"}),
            (std::vector<std::string>{
                "2910|Пил В+Г|70|0.75|0.375|100|Величина масової витрати від 50 до 800 г/год |2028-05-01"}));
}

// An existing T9X.DB may hold a user's edits, so a build must not touch it, whatever the options
// say.
TEST_F(T9xBuild, AnExistingTableStaysAsItIsAndNoProposalsGiveAnEmptyOne) {
  standard();
  build({true, false, false, false, true, false, false});
  // Stands for an edit by hand: source 99 is in none of the laid tables, so a rebuilt table could
  // not contain it.
  AppendRow(t9x(), {{"ISTOCHN", num(99)}, {"NAME_SUBST", str("вручну")}});
  const std::string edited = readFile(t9x());
  set({false, true, true, true, false, true, true});
  // False means that nothing was built; the options were changed just before, so even a table that
  // no longer matches them is kept.
  EXPECT_FALSE(page->BuildT9XTable());
  // Compared as whole file contents, which also catches a rewrite that gives the same rows.
  EXPECT_EQ(readFile(t9x()), edited);

  // Without proposals, or with none that holds a limit or a standard; a
  // line of source and substance 0 is passed over.
  for (const std::vector<NamedValues>& rows :
       {std::vector<NamedValues>{},
        {{{"ISTOCHN", num(1)}, {"SUBST", num(301)}, {"ZGDV", num(20)}, {"GG", num(100)}},
         {{"ISTOCHN", num(0)}, {"SUBST", num(0)}, {"ZGS", num(1)}, {"GDV", num(5)}}}}) {
    // The first round removes the proposals laid by standard(), the second the empty table of the
    // round before.
    fs::remove(folder.dozvil("CTRL.DB"));
    proposals(rows);
    // An empty result is still a table: build() expects success and reads the file back, so a
    // missing T9X.DB would fail here.
    EXPECT_TRUE(build({true, false, false, false, true, false, false}).rows.empty());
  }
}

// The second stage makes a line of its own as soon as it has a limit in g/s.
TEST_F(T9xBuild, ASecondStageWithoutItsStandardHasNoStandardConditionOrTerm) {
  sources({{1, "О"}});
  substances({{301, num(5), "Речовина", 301, 301, "Речовина", 301}});
  // TEND2 is given on purpose while GDV2 and the second bounds are not, to show that the term is
  // dropped along with the missing standard.
  proposals({{{"ISTOCHN", num(1)}, {"SUBST", num(301)}, {"ZGDV", num(20)}, {"ZGS", num(0.5)}, {"GG", num(300)},
              {"GDV", num(50)}, {"RASHOD1", num(100)}, {"RASHOD2", num(0)}, {"TEND", day(2027, 1, 1)},
              {"ZGS2", num(0.25)}, {"TEND2", day(2031, 1, 1)}}});
  const PxTable t = build({true, false, false, false, true, false, false});
  // The first line divides 300 g/h to 0.3 kg/h. The second has no flow of its own in the proposal,
  // so its 0.9 kg/h comes from 0.25 g/s times 3.6.
  EXPECT_EQ(columns(t, {"SUBST", "MG_M3", "GS", "KGG", "NORM_MG", "NORM_COND", "TEND", "COMMENT"}),
            (std::vector<std::string>{"301|20|0.5|0.3|50|Величина масової витрати 100 г/год або більше|2027-01-01|",
                                      "301||0.25|0.9||||"}));
}

// The flow of 0.5 g/h is below the lower bound of 1.5, which brings that bound into the comment,
// and with it a decimal separator.
TEST_F(T9xBuild, NumbersInTextsTakeTheSystemsDecimalSeparator) {
  sources({{1, "О"}});
  substances({{301, num(5), "Речовина", 301, 301, "Речовина", 301}});
  proposals({{{"ISTOCHN", num(1)}, {"SUBST", num(301)}, {"ZGS", num(0.1)}, {"GG", num(0.5)}, {"GDV", num(50)},
              {"RASHOD1", num(1.5)}, {"RASHOD2", num(2.5)}}});
  // The settings are shared by the whole process; they are put back at the end so that later tests
  // format numbers as before.
  const rt::text::FormatSettings before = rt::text::formatSettings();
  for (const char separator : {',', '.'}) {
    // A copy to change, so everything but the separator stays as it was. Inside the loop the name
    // hides the filesystem alias fs.
    rt::text::FormatSettings fs = before;
    fs.decimalSeparator = separator;
    rt::text::setFormatSettings(fs);
    const PxTable t = build({true, false, false, false, true, false, false});
    // The expected bound is put together by hand, "1,5" or "1.5", so the check does not rest on
    // the formatting it tests.
    const std::string r = std::string("1") + separator + "5";
    EXPECT_EQ(columns(t, {"COMMENT"}).at(0), "Для речовини Речовина граничнодопустимий викид, відповідно до законодавства, "
                                             "не встановлено, так як величина масової витрати менше " + r + " г/год.");
  }
  rt::text::setFormatSettings(before);
}

// Makes the build fail in two ways and checks after each that no T9X.DB exists. A half-made one
// would be taken for an existing table by the next build and left as it is.
TEST_F(T9xBuild, AFailedBuildLeavesNoTable) {
  standard();
  // A damaged substances table, then a reference base that is missing: no
  // T9X.DB and nothing of the build is left, so the next build makes it.
  const std::string substances = readFile(folder.dozvil("SUBA.DB"));
  // Keeps the file in place but makes its content unreadable as a table, so the failure comes from
  // reading it and not from a missing file.
  testing::writeFile(folder.dozvil("SUBA.DB"), std::string(3000, '\x07'));
  EXPECT_ANY_THROW(page->BuildT9XTable());
  EXPECT_FALSE(testing::exists(t9x()));
  // Restored before the second failure is set up, so that one can only come from the missing
  // reference table.
  testing::writeFile(folder.dozvil("SUBA.DB"), substances);
  const std::string oblik = readFile(install.nsi + "/OBLIK.DBF");
  fs::remove(install.nsi + "/OBLIK.DBF");
  EXPECT_ANY_THROW(page->BuildT9XTable());
  EXPECT_FALSE(testing::exists(t9x()));
  // rfind with position 0 tests for a prefix: no entry of the folder may begin with the name of
  // the build's working files.
  for (const auto& entry : fs::directory_iterator(folder.db + "/DOZVIL"))
    EXPECT_NE(entry.path().filename().string().rfind(".tarsa-build", 0), 0u) << entry.path();
  testing::writeFile(install.nsi + "/OBLIK.DBF", oblik);
  // The options were not set in this test, so this build runs with the page's defaults.
  EXPECT_TRUE(page->BuildT9XTable());
  // Ten lines and four 2-TP headings, as in the defaults case of the options test; own names would
  // give 17 rows.
  EXPECT_EQ(readOwn(t9x()).rows.size(), 14u);
}

// The builds edit the SQL held by the page's queries, so each switch starts from the text the last
// one left. Going to the other options and back must give the first text again.
TEST_F(T9xBuild, TheQueryTextsFollowTheOptionsWhateverTheyWereBefore) {
  standard();
  // Cuts the text from the first occurrence of the given words to its end. If they are missing,
  // substr throws and the test fails.
  const auto from = [](const std::string& text, const char* head) { return text.substr(text.find(head)); };
  build({true, false, false, false, true, false, false});
  // Kept for the comparison at the end. Inside this test the name hides the helper function
  // shown().
  const std::string shown = page->QueryTab9.SQL.Text();
  const std::string members = page->QueryTab9CS.SQL.Text();
  // With 9.x names the columns ending in _GR are used for grouping and for order alike, so
  // substances that share a 9.x line fall into one row.
  EXPECT_EQ(from(shown, "GROUP BY"),
            "GROUP BY C.ISTOCHN, sa.SUBST_GR , sa.NAME_SUBST_GR , sa.GR_OBLIK_GR , I.X_1, I.Y_1, I.L, I.NRASHOD, "
            "I.BASE_IST\nORDER BY C.ISTOCHN, sa.GR_OBLIK_GR , sa.SUBST_GR ");

  build({false, true, false, false, false, false, false});
  const std::string own = page->QueryTab9.SQL.Text();
  // The aliases stay the plain names whichever column is selected, so code that reads the result
  // need not know the option.
  EXPECT_NE(own.find("SELECT C.ISTOCHN, sa.SUBST AS SUBST, sa.NAME_SUBST AS NAME_SUBST, sa.GR_OBLIK AS GR_OBLIK,"),
            std::string::npos);
  // The join keeps the substance's own code under both settings; switched to the 9.x code it would
  // no longer find the proposals.
  EXPECT_NE(own.find("sa.SUBST=C.SUBST"), std::string::npos);
  // The blank after _GR matters: it finds a leftover 9.x column without depending on which one it
  // is.
  EXPECT_EQ(own.find("_GR "), std::string::npos);
  // Order by norm groups puts GR_NORM and NORM_MG between the source and the 2-TP code. That is
  // why 337, with a standard of 20, comes before 301 and 303 with 50 at source 3.
  EXPECT_EQ(from(own, "GROUP BY"),
            "GROUP BY C.ISTOCHN, sa.SUBST , sa.NAME_SUBST , sa.GR_OBLIK , I.X_1, I.Y_1, I.L, I.NRASHOD, I.BASE_IST\n"
            "ORDER BY C.ISTOCHN, GR_NORM, NORM_MG, sa.GR_OBLIK , sa.SUBST ");
  // The second query follows the names option but not the order by norm groups: its order has
  // neither the norm group nor the standard.
  EXPECT_EQ(from(page->QueryTab9CS.SQL.Text(), "GROUP BY"),
            "GROUP BY C.ISTOCHN, sa.SUBST , sa.NAME_SUBST , sa.GR_OBLIK \nORDER BY sa.GR_OBLIK , sa.SUBST ");

  // Back again: the texts as held.
  build({true, false, false, false, true, false, false});
  // Exact equality, blanks included, so repeated switching cannot let the texts drift.
  EXPECT_EQ(page->QueryTab9.SQL.Text(), shown);
  EXPECT_EQ(page->QueryTab9CS.SQL.Text(), members);
}

}  // namespace
}  // namespace prep
