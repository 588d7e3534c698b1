// The calculated fields of the document's data sets, each handler on a
// small in-memory data set with the fields it reads.
#include "xmlgen/calcfields.h"

#include <gtest/gtest.h>

#include <set>

#include "common/storedtext.h"
#include "runtime/data/clientdataset.h"
#include "runtime/tables/tests/helpers.h"
#include "runtime/text/datetime.h"
#include "runtime/text/format.h"

namespace xmlgen {
namespace {

using rt::data::ClientDataSet;
using rt::data::FieldKind;
using rt::data::FieldType;
using rt::data::Variant;
using testutil::day;

struct Spec {
  const char* name;
  FieldType type;
};

// An in-memory data set with these data and calculated fields and the
// handler of the named data set.
class CalcSet {
 public:
  // All fields are defined before CreateDataSet builds the set from them. String data fields get
  // 255 and calculated strings 2000; other types take size 0. A name without a handler fails the
  // expectation with that name in the message.
  CalcSet(const char* dataSet, std::vector<Spec> data, std::vector<Spec> calculated) {
    for (const auto& f : data) set.FieldDefs().Add(f.name, f.type, f.type == FieldType::String ? 255 : 0);
    for (const auto& f : calculated) set.AddField(f.name, f.type, f.type == FieldType::String ? 2000 : 0, FieldKind::Calculated);
    set.OnCalcFields = CalcFieldsHandlerOf(dataSet);
    EXPECT_TRUE(set.OnCalcFields) << dataSet;
    set.CreateDataSet();
  }
  // Appends a row and stays on it.
  CalcSet& row(std::vector<std::pair<const char*, Variant>> values) {
    // Fields missing from the list stay null, which is how the tests give a handler empty input.
    // Rows add up over the calls, so a handler that depends on the row's position sees 1, 2, 3 and
    // so on.
    set.Append();
    for (const auto& [name, value] : values) set.FieldByName(name).SetValue(value);
    set.Post();
    set.Last();
    return *this;
  }
  std::string text(const char* field) { return set.FieldByName(field).AsString(); }
  // Separate from text() so that a test can tell an empty field from an empty string.
  bool null(const char* field) { return set.FieldByName(field).IsNull(); }
  ClientDataSet set;
};

Variant D(int y, int m, int d) { return Variant::date(day(y, m, d)); }
Variant N(double v) { return Variant::real(v); }
Variant S(const char* s) { return Variant::string(s); }

// The months rule, one empty date giving no term (not the years since
// 1899), both empty 0.
TEST(CalcFields, TermsInWholeYears) {
  CalcSet reg("QueryBasesRegInfo", {{"DATE_R", FieldType::Date}, {"DATE_R_END", FieldType::Date}},
              {{"R_TERMIN", FieldType::String}});
  struct Case {
    Variant from, to;
    const char* term;  // nullptr: empty
  };
  // The expected terms fit a count of calendar months with both end months included, divided by 12
  // and cut. January 2015 to December 2021 is 84 months, so 7; starting in February leaves 83, so
  // 6. The day of the month does not matter: January 10 to January 9 still gives 7.
  const std::vector<Case> cases = {
      {D(2015, 1, 10), D(2022, 1, 9), "7"}, {D(2015, 1, 10), D(2021, 12, 31), "7"}, {D(2015, 2, 1), D(2021, 12, 31), "6"},
      {D(2020, 5, 1), D(2020, 5, 31), "0"}, {Variant(), Variant(), "0"},             {D(2015, 1, 10), Variant(), nullptr},
      {Variant(), D(2022, 1, 9), nullptr},
  };
  for (const auto& c : cases) {
    reg.row({{"DATE_R", c.from}, {"DATE_R_END", c.to}});
    if (c.term) EXPECT_EQ(reg.text("R_TERMIN"), c.term);
    else EXPECT_TRUE(reg.null("R_TERMIN"));
  }
  // The same rule on another pair of fields: March 2019 to February 2024 is 60 months, so 5.
  CalcSet dev("QueryDev", {{"PERDATE", FieldType::Date}, {"PERTERMIN", FieldType::Date}}, {{"PER_TERMIN", FieldType::String}});
  dev.row({{"PERDATE", D(2019, 3, 1)}, {"PERTERMIN", D(2024, 2, 28)}});
  EXPECT_EQ(dev.text("PER_TERMIN"), "5");
}

TEST(CalcFields, SalvoDuration) {
  CalcSet salvo("QueryBasesSalvoSub",
                {{"TIME", FieldType::Float}, {"PERIOD", FieldType::Float}, {"V_ZALP", FieldType::Float}},
                {{"TIME_MIN", FieldType::Float}, {"TMU", FieldType::String}, {"PCOM", FieldType::String},
                 {"POWER", FieldType::Float}});
  struct Case {
    double time;
    double minutes;
    const char* unit;
  };
  // TIME holds hours before the point and minutes in the two decimals after it, so 1.30 is 60 + 30
  // = 90 minutes. A whole number such as 2 stays in hours, and zero becomes one minute. Of the
  // halves, 12.5 goes to 12 and 13.5 to 14.
  for (const auto& c : std::vector<Case>{{1.30, 90, "хвилин"}, {2, 2, "годин"}, {0, 1, "хвилин"}, {0.45, 45, "хвилин"},
                                         {0.125, 12, "хвилин"}, {0.135, 14, "хвилин"}}) {  // ties to even
    salvo.row({{"TIME", N(c.time)}, {"PERIOD", N(12)}, {"V_ZALP", N(2)}});
    EXPECT_EQ(salvo.set.FieldByName("TIME_MIN").AsFloat(), c.minutes) << c.time;
    EXPECT_EQ(salvo.text("TMU"), c.unit) << c.time;
  }
  // The set is still on the last row of the loop. Only the suffix is encoded for the comparison,
  // since digits read the same in the stored form, as the decoded check confirms.
  EXPECT_EQ(salvo.text("PCOM"), "12" + common::EncodeStoredText(" раз на рік"));
  EXPECT_EQ(common::DecodeStoredText(salvo.text("PCOM")), "12 раз на рік");
  // The value equals V_ZALP 2 times 3.6; the tolerance is there because such decimals have no
  // exact binary form.
  EXPECT_NEAR(salvo.set.FieldByName("POWER").AsFloat(), 7.2, 1e-12);
}

// The fuel name split into name and unit; a name without brackets is the
// fuel name whole, without a unit.
TEST(CalcFields, FuelNames) {
  CalcSet fuel("QueryFuel", {{"TypePal", FieldType::String}},
               {{"Fname", FieldType::String}, {"Fmeas", FieldType::String}, {"Fcode", FieldType::Float}});
  struct Case {
    const char* typePal;
    const char* name;
    const char* unit;  // nullptr: empty
  };
  // The name is what stands before the bracket, trimmed; the unit is what follows it, less the
  // last character. Eight characters are kept as a unit and nine are not, and the name is split
  // off either way. The limit counts characters, not bytes: "тис. м3" has seven characters but
  // eleven bytes in UTF-8, and it is kept.
  const std::vector<Case> cases = {
      {"Газ природний (тис. м3)", "Газ природний", "тис. м3"},
      {" Вугілля  ( т ) ", "Вугілля", "т )"},  // the last character goes, whatever it is
      {"Мазут (тонн)", "Мазут", "тонн"},
      {"Дрова (щільних м3)", "Дрова", nullptr},  // a unit of nine characters or more
      {"Дизпаливо (12345678)", "Дизпаливо", "12345678"},
      {"Дизпаливо (123456789)", "Дизпаливо", nullptr},
      {"  Торф ", "Торф", nullptr},
  };
  int n = 0;
  for (const auto& c : cases) {
    fuel.row({{"TypePal", S(c.typePal)}});
    EXPECT_EQ(fuel.text("Fname"), c.name) << c.typePal;
    if (c.unit) EXPECT_EQ(fuel.text("Fmeas"), c.unit) << c.typePal;
    else EXPECT_TRUE(fuel.null("Fmeas")) << c.typePal;
    // Fcode is expected to be the row's number, counted from 1.
    EXPECT_EQ(fuel.set.FieldByName("Fcode").AsInteger(), ++n);
  }
  // Moving back to the first row has to give 1 again, so the code may not depend on how often the
  // fields were calculated.
  fuel.set.First();
  EXPECT_EQ(fuel.text("Fname"), "Газ природний");
  EXPECT_EQ(fuel.set.FieldByName("Fcode").AsInteger(), 1);
}

TEST(CalcFields, GasCleaningClass) {
  CalcSet gou("QueryBasesGouEq", {{"CLASS_GOU", FieldType::String}}, {{"COD", FieldType::String}});
  // The word "user" in any letter case and an empty class both give five zeros; another code
  // passes through unchanged.
  for (const auto& [cls, code] : std::vector<std::pair<Variant, std::string>>{
           {S("user"), "00000"}, {S("USER"), "00000"}, {S("UsEr"), "00000"}, {Variant(), "00000"}, {S("12345"), "12345"}}) {
    gou.row({{"CLASS_GOU", cls}});
    EXPECT_EQ(gou.text("COD"), code);
  }
}

TEST(CalcFields, MeasureTerms) {
  CalcSet mero("QueryOMero", {{"TERMIN", FieldType::String}}, {{"TERM", FieldType::DateTime}});
  rt::text::FormatSettings fs = rt::text::formatSettings();
  // A term written as a date is read by the process-wide format, so the test fixes dd.mm.yyyy
  // rather than depend on the machine's locale.
  fs.shortDateFormat = "dd.mm.yyyy";
  fs.dateSeparator = '.';
  // Taken before the change and put back at the end, or later tests would run with this format.
  // The EXPECT checks do not leave the test on a failure, so the restore is still reached.
  const rt::text::FormatSettings saved = rt::text::formatSettings();
  rt::text::setFormatSettings(fs);
  // A year and a quarter give the first day of that quarter: for "2019,4" the month is (4 - 1) * 3
  // + 1 = 10. Quarter 5, a missing quarter and plain words leave the field empty.
  const std::vector<std::pair<const char*, std::optional<int32_t>>> cases = {
      {"2019,4", day(2019, 10, 1)}, {"2020,1", day(2020, 1, 1)}, {"15.06.2021", day(2021, 6, 15)},
      {"2019,5", std::nullopt},     {"кінець року", std::nullopt}, {"2019,", std::nullopt}};
  for (const auto& [termin, term] : cases) {
    mero.row({{"TERMIN", S(termin)}});
    if (term) EXPECT_EQ(mero.set.FieldByName("TERM").AsDateTime(), *term) << termin;
    else EXPECT_TRUE(mero.null("TERM")) << termin;
  }
  rt::text::setFormatSettings(saved);
}

// A substance of KAT "C" with neither PDK nor OBUV is listed under two
// categories; the texts are in the stored form.
TEST(CalcFields, PollutantCategories) {
  CalcSet pol("QueryBasesPolVolG",
              {{"NAME_SUBST", FieldType::String}, {"KAT", FieldType::String}, {"PDK", FieldType::Float}, {"OBUV", FieldType::Float}},
              {{"CATEGORY", FieldType::String}});
  // One record with an empty name: nothing.
  pol.row({{"KAT", S("C")}});
  EXPECT_TRUE(pol.null("CATEGORY"));
  // A zero counts as no limit value here. Both categories go into one field, so the text between
  // them closes one category element and opens the next, its angle brackets written as markers.
  pol.row({{"NAME_SUBST", S("Пил")}, {"KAT", S("C")}, {"PDK", N(0)}, {"OBUV", N(0)}});
  EXPECT_EQ(common::DecodeStoredText(pol.text("CATEGORY")),
            "Найбільш поширені забруднюючі речовини"
            "@TARSA!&LT@/emisrang:pollutanTCategory@TARSA!&GT@@TARSA!&LT@emisrang:pollutanTCategory@TARSA!&GT@"
            "Забруднюючі речовини, для яких не встановлені ГДК (ОБРД) в атмосферному повітрі населених міст");
  // OBUV is left null here and PDK is set, and a single category comes out, without the joining
  // markup.
  pol.row({{"NAME_SUBST", S("Сажа")}, {"KAT", S("D")}, {"PDK", N(0.15)}});
  EXPECT_EQ(common::DecodeStoredText(pol.text("CATEGORY")), "Небезпечні забруднюючі речовини");
  pol.row({{"NAME_SUBST", S("Інше")}, {"KAT", S("c")}, {"OBUV", N(0.1)}});
  EXPECT_EQ(common::DecodeStoredText(pol.text("CATEGORY")), "Інші забруднюючі речовини, присутні у викидах об’єкта");
}

TEST(CalcFields, RequirementReferences) {
  // The reference is the bracketed number at the end of the text with TN before it. Trailing
  // spaces are ignored, the capital letter is accepted, and both 9.1 and 9.2 match, but a full
  // stop after the "]" already breaks the match.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"Умова дотримання нормативу [т.9.2 (12.001)]", "TN12.001"},
      {"Умова [Т.9.1 (3.002)]  ", "TN3.002"},
      {"Умова [т.8.1 (3.002)]", ""},   // not a table 9
      {"Умова [т.9.2 12.001]", ""},    // no closing bracket before the "]"
      {"Умова [т.9.2 (12.001)].", ""},
      {"Умова [(1)]", ""},             // the "[" too near the end
      {"", ""},
  };
  for (const auto& [text, ref] : cases) EXPECT_EQ(RequirementReference(text), ref) << text;
  CalcSet req("QueryReq11", {{"Code1", FieldType::Float}, {"Code2", FieldType::Float}, {"TextMemo", FieldType::Memo}},
              {{"Code", FieldType::String}, {"ref", FieldType::String}});
  // The codes are joined with a point as whole numbers, so 3 and 12 give 3.12, and the reference
  // comes from the memo.
  req.row({{"Code1", N(3)}, {"Code2", N(12)}, {"TextMemo", S("Дотримання [т.9.2 (12.001)]")}});
  EXPECT_EQ(req.text("Code"), "3.12");
  EXPECT_EQ(req.text("ref"), "TN12.001");
  CalcSet req4("QueryReq1111", {{"Code1", FieldType::Float}, {"TextMemo", FieldType::Memo}}, {{"ref", FieldType::String}});
  req4.row({{"Code1", N(3)}, {"TextMemo", S("без посилання")}});
  // Where the function returns an empty string, the field stays null.
  EXPECT_TRUE(req4.null("ref"));
  CalcSet req3("QueryReq111", {{"Code1", FieldType::Float}, {"Code2", FieldType::Float}, {"Code3", FieldType::Float}},
               {{"Code", FieldType::String}});
  req3.row({{"Code1", N(3)}, {"Code2", N(1)}, {"Code3", N(2)}});
  EXPECT_EQ(req3.text("Code"), "3.1.2");
}

TEST(CalcFields, SourcesAndRanges) {
  CalcSet src("QueryBasesSrcEmisAll", {{"L", FieldType::Float}, {"KLASS", FieldType::Float}},
              {{"_L", FieldType::Float}, {"_CLASS", FieldType::Float}});
  // Classes 3 and 5 are kept, while 0, 6 and an empty class become 5. The length loses its sign,
  // so -12.5 is shown as 12.5.
  for (const auto& [klass, shown] : std::vector<std::pair<Variant, double>>{{N(3), 3}, {N(5), 5}, {N(0), 5}, {N(6), 5}, {Variant(), 5}}) {
    src.row({{"L", N(-12.5)}, {"KLASS", klass}});
    EXPECT_EQ(src.set.FieldByName("_CLASS").AsFloat(), shown);
    EXPECT_EQ(src.set.FieldByName("_L").AsFloat(), 12.5);
  }
  CalcSet range("QueryBSrcRangeF", {{"ISTOCHN", FieldType::Float}, {"X_1", FieldType::Float}, {"Y_1", FieldType::Float}, {"L", FieldType::Float}},
                {{"DISP", FieldType::String}, {"_L", FieldType::Float}});
  range.row({{"ISTOCHN", N(0)}, {"X_1", N(1)}});
  EXPECT_TRUE(range.null("DISP"));  // one record of source 0: nothing
  // A nonzero source gets its coordinates as one text, each keeping its sign, while L again loses
  // it.
  range.row({{"ISTOCHN", N(1)}, {"X_1", N(10)}, {"Y_1", N(-2)}, {"L", N(-3)}});
  EXPECT_EQ(range.text("DISP"), "X1=10;Y1=-2");
  EXPECT_EQ(range.set.FieldByName("_L").AsFloat(), 3);
  CalcSet eq("QueryBasesSrcEmisEq", {{"BEST", FieldType::Float}}, {{"_BEST", FieldType::String}});
  eq.row({{"BEST", N(1)}});
  // The flag becomes the word true or false, not a number.
  EXPECT_EQ(eq.text("_BEST"), "true");
  eq.row({{"BEST", N(0)}});
  EXPECT_EQ(eq.text("_BEST"), "false");
  // This set and the next fill the same calculated field from different sources: V_05_KG here,
  // V_PUS_KG there.
  CalcSet pol("QueryBasesUnorgPol", {{"V_05_KG", FieldType::Float}}, {{"V_KG_GOD", FieldType::Float}});
  pol.row({{"V_05_KG", N(1.25)}});
  EXPECT_EQ(pol.set.FieldByName("V_KG_GOD").AsFloat(), 1.25);
  CalcSet evo("QueryBasesEvoPol", {{"V_PUS_KG", FieldType::Float}}, {{"V_KG_GOD", FieldType::Float}});
  evo.row({{"V_PUS_KG", N(0.5)}});
  EXPECT_EQ(evo.set.FieldByName("V_KG_GOD").AsFloat(), 0.5);
  CalcSet tech("QueryTechRange", {{"istochn", FieldType::Float}, {"code_pus", FieldType::String}, {"doc_num", FieldType::Float}},
               {{"doc_mark", FieldType::String}, {"ref", FieldType::String}});
  // The document number selects the mark. The reference joins the source and the substance code,
  // which is a string and so keeps its leading zeros: 12 and 001 give TN12.001, the same form that
  // RequirementReference returns.
  for (const auto& [doc, mark] : std::vector<std::pair<double, const char*>>{{23, "Cement"}, {540, "Seed"}, {1, "Energy"}}) {
    tech.row({{"istochn", N(12)}, {"code_pus", S("001")}, {"doc_num", N(doc)}});
    EXPECT_EQ(tech.text("doc_mark"), mark);
    EXPECT_EQ(tech.text("ref"), "TN12.001");
  }
}

TEST(CalcFields, PermitTarget) {
  CalcSet main("QueryBasesMain", {{"DT", FieldType::String}}, {{"CREATION_DATE", FieldType::Date}, {"APPLYTARG", FieldType::Integer}});
  // Three known purposes map to 0, 2 and 4; another text leaves the field null.
  const std::vector<std::pair<std::string, Variant>> cases = {
      {"отримання дозволу на викиди для новоствореного об’єкта", Variant::integer(0)},
      {"отримання дозволу на викиди для існуючого об’єкта", Variant::integer(2)},
      {"внесення змін до існуючого дозволу на викиди", Variant::integer(4)},
      {"інше", Variant()},
  };
  for (const auto& [target, code] : cases) {
    // The purpose is stored encoded, so the handler has to recognise it in that form.
    main.row({{"DT", Variant::string(common::EncodeStoredText(target))}});
    // Comparing the variant itself keeps null apart from 0, which is a valid code here.
    EXPECT_EQ(main.set.FieldByName("APPLYTARG").Value(), code) << target;
    EXPECT_EQ(main.set.FieldByName("CREATION_DATE").AsDateTime(), rt::text::today());
  }
}

TEST(CalcFields, EveryHandlerIsBoundByName) {
  // A data set without calculated fields of its own gets an empty function, which tests as false.
  EXPECT_FALSE(CalcFieldsHandlerOf("QueryBasesPro"));
  EXPECT_TRUE(CalcFieldsHandlerOf("QueryBasesIndDesc"));
  // The set drops repeats, so the check covers which numbers occur, not how many bindings share
  // one. A binding with a new number has to be added to the expected list.
  std::set<int> numbers;
  for (const auto& b : CalcFieldsBindings()) numbers.insert(b.number);
  EXPECT_EQ(numbers, (std::set<int>{-1, 0, 3, 12, 14, 15, 16, 18, 20, 21, 24, 28, 38, 39, 43, 44, 45, 46, 54, 65, 86}));
}

}  // namespace
}  // namespace xmlgen
