// The table of the document's data sets: what it declares, what its parser
// refuses, and the data sets made from it (fields, registration by the
// settings, calculated fields).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "runtime/data/clientdataset.h"
#include "runtime/data/query.h"
#include "xmlgen/calcfields.h"
#include "xmlgen/datasets.h"
#include "xmlgen/elements.h"

namespace xmlgen {
namespace {

using ::testing::ElementsAre;
using rt::data::FieldKind;
using rt::data::FieldType;
using rt::data::Variant;

const std::vector<DataSetDecl>& decls() { return DocumentDataSetDecls(); }

// The names come back in the order of the table, so the checks with ElementsAre below pin that
// order as well as the names. A number that the table does not declare gives an empty list.
std::vector<std::string> componentsOf(int number) {
  std::vector<std::string> out;
  for (const DataSetDecl& d : decls())
    if (d.number == number) out.push_back(d.component);
  return out;
}

// Counts the entries twice over: as two sums that are easy to check against the document, and then
// number by number, so that a variant missing in one place cannot be made up by an extra one
// elsewhere.
TEST(DataSetTable, DeclaresTheNumbersAndVariantsOfTheDocument) {
  std::map<int, int> variants;
  // A negative number marks an entry that has no place of its own in the document, so it is left
  // out of the count.
  for (const DataSetDecl& d : decls())
    if (d.number >= 0) ++variants[d.number];
  int components0to45 = 0, components46to90 = 0;
  // The conditional picks which of the two sums the count is added to. The split at 45 gives 46
  // numbers, of which 12, 13 and 14 count twice: 49. From 46 to 90 there are 45 numbers less the
  // 12 unused ones, 33, and six more for the doubled 47, 48, 49, 51, 52 and 53: 39.
  for (const auto& [n, count] : variants) (n <= 45 ? components0to45 : components46to90) += count;
  EXPECT_EQ(components0to45, 49);
  EXPECT_EQ(components46to90, 39);
  for (int n = 0; n < kXmlDataSetCount; ++n) {
    // The gaps are 67 to 74, 76 to 79 and whatever follows 90; 75 between the two gaps is in use.
    // A new data set in a gap has to be taken out of this condition and out of the same one in the
    // registration test.
    const bool none = (n >= 67 && n <= 74) || (n >= 76 && n <= 79) || n > 90;
    const bool two = n == 12 || n == 13 || n == 14 || n == 47 || n == 48 || n == 49 || n == 51 || n == 52 || n == 53;
    EXPECT_EQ(variants.count(n) ? variants[n] : 0, none ? 0 : two ? 2 : 1) << n;
  }
  EXPECT_THAT(componentsOf(12), ElementsAre("QueryBasesPolVol", "QueryBasesPolVolG"));
  // Table order is not the order of the settings: for 49 the variant listed second,
  // QueryBSrcRangeNNF, is the one that the setting 0 registers.
  EXPECT_THAT(componentsOf(49), ElementsAre("QueryBSrcRangeNF", "QueryBSrcRangeNNF"));
  std::vector<std::string> sources;
  for (const DataSetDecl& d : decls())
    if (d.kind == DataSetKind::Source) sources.push_back(d.component);
  // Sources are queries that only feed in-memory sets; the map below names each of these two as
  // the origin of one set.
  EXPECT_THAT(sources, ElementsAre("QueryBasesIndEq", "QueryBasesEvo"));
  // The in-memory sets and who fills them.
  std::map<std::string, std::string> memory;
  for (const DataSetDecl& d : decls())
    if (d.kind == DataSetKind::Memory) memory[d.component] = d.filledBy + " " + d.fillSource;
  // The value is the filler, a blank and the source. Sets made by a builder name no source, which
  // leaves the blank at the end of their text; the two filled by the run name their query.
  EXPECT_EQ(memory, (std::map<std::string, std::string>{{"cdsBasesIndEq", "run QueryBasesIndEq"},
                                                          {"cdsBasesEvo", "run QueryBasesEvo"},
                                                          {"CdsAMero", "BuildMeasuresSets "},
                                                          {"CdsAMero2", "BuildMeasuresSets "},
                                                          {"CdsAMero3", "BuildMeasuresSets "},
                                                          {"CdsAMero4", "BuildMeasuresSets "},
                                                          {"cdsTechAllow", "BuildTechNormSets "},
                                                          {"cdsTechCtrl", "BuildTechNormSets "},
                                                          {"cdsTechNorm", "BuildTechNormSets "}}));
}

// Every data set except the root and the two alternatives the run switches
// to (64 for the assets, 66 for the permit information) is the child of a
// link field; a set whose element is omissible or nillable says so.
TEST(DataSetTable, EveryDataSetHangsUnderAParent) {
  // The tag of a link field is the number of its child data set, not the tag of an element.
  // SUBITEM of QueryReq11, for instance, has the tag 44 and so marks 44 as linked.
  std::set<int> linked;
  for (const DataSetDecl& d : decls())
    for (const FieldDecl& f : d.fields)
      if (f.child) linked.insert(f.tag);
  std::set<int> unlinked;
  // Numbers are compared, not components: one link covers both variants of a number, since the run
  // registers one of them in its place.
  for (const DataSetDecl& d : decls())
    if (d.number >= 0 && !linked.count(d.number)) unlinked.insert(d.number);
  EXPECT_THAT(unlinked, ElementsAre(0, 64, 66));
}

// The handlers of the calculated fields, by the data sets that use them.
TEST(DataSetTable, HandlersOfTheCalculatedFields) {
  // A number is entered once for each data set that names the handler, so {12, 12} means that both
  // variants of 12 share it, while {16, 24} is one routine serving two different data sets.
  std::map<std::string, std::vector<int>> handlers;
  std::map<std::string, std::vector<std::string>> computed;
  for (const DataSetDecl& d : decls()) {
    if (d.handler.empty()) continue;
    handlers[d.handler].push_back(d.number);
    // Only fields with the calculated role are gathered. Links to child sets have a role of their
    // own and need no routine, which is why the root shows just two names here in spite of its
    // children.
    for (const FieldDecl& f : d.fields)
      if (f.role == FieldRole::Calculated) computed[d.component].push_back(f.name);
  }
  EXPECT_EQ(handlers, (std::map<std::string, std::vector<int>>{{"QueryBasesMainCalcFields", {0}},
                                                                 {"QueryBasesPolVolCalcFields", {12, 12}},
                                                                 {"QueryBasesSrcEmisCalcFields", {14, 14}},
                                                                 {"QueryBasesSrcEmisEqCalcFields", {15}},
                                                                 {"QueryBasesSrcEmisPolCalcFields", {16, 24}},
                                                                 {"QueryBasesEvoPolCalcFields", {18}},
                                                                 {"QueryBasesGouEqCalcFields", {20}},
                                                                 {"QueryDevCalcFields", {28}},
                                                                 {"QueryFuelCalcFields", {38}},
                                                                 {"QueryBasesSalvoSubCalcFields", {39}},
                                                                 {"QueryReq11CalcFields", {43, 45}},
                                                                 {"QueryReq111CalcFields", {44}},
                                                                 {"QueryBSrcRangeCalcFields", {46}},
                                                                 {"QueryOMeroCalcFields", {54}},
                                                                 {"QueryBasesRegInfoCalcFields", {65}},
                                                                 {"QueryTechRangeCalcFields", {86}}}));
  EXPECT_THAT(computed["QueryBasesMain"], ElementsAre("CREATION_DATE", "APPLYTARG"));
  EXPECT_THAT(computed["QueryFuel"], ElementsAre("Fcode", "Fname", "Fmeas"));
  EXPECT_THAT(computed["QueryBasesSalvoSub"], ElementsAre("POWER", "PCOM", "TIME_MIN", "TMU"));
  EXPECT_THAT(computed["QueryReq1111"], ElementsAre("ref"));
  EXPECT_THAT(computed["QueryTechRange"], ElementsAre("ref", "doc_mark"));
}

// A few entries whole: the table reads as the document's description.
TEST(DataSetTable, EntriesCarryTagsLabelsAndFormats) {
  // The components have their declared fields, tags and SQL as soon as they are constructed, so
  // this test needs no database and opens nothing.
  DocumentDataSets sets;
  // Gives the tag of the data set and then one text for each field: name, type, tag, and the label
  // and format where there are any. "GR_OBLIK Float 183 00000" is thus a number with the tag 183
  // and the format 00000.
  auto describe = [&](std::string_view component) {
    std::vector<std::string> out;
    rt::data::DataSet& ds = sets.Component(component);
    out.push_back(std::to_string(ds.Tag));
    for (int i = 0; i < ds.FieldCount(); ++i) {
      const rt::data::Field& f = ds.Fields(i);
      // The word "calculated" stands for any kind other than a data field, so it also appears on
      // links to child sets such as SUBITEM and CTRL, which no handler computes.
      std::string s = f.FieldName() + " " + rt::data::fieldTypeName(f.DataType()) +
                      (f.Kind() == FieldKind::Data ? "" : " calculated") + " " + std::to_string(f.Tag);
      // A field without a declared label shows its own name as the label, so equality means that
      // none was declared. Nothing is hidden by this, because the parser refuses a label equal to
      // the field's name.
      if (f.DisplayLabel() != f.FieldName()) s += " " + f.DisplayLabel();
      if (!f.DisplayFormat.empty()) s += " " + f.DisplayFormat;
      out.push_back(s);
    }
    return out;
  };
  EXPECT_THAT(describe("QueryBasesPolPot"),
              ElementsAre("338", "SUBST Float 0", "TCODE Float 167", "TNAME String 168", "GR_OBLIK Float 0",
                          "V_PT_TG Float 339 #0.000"));
  // The label of a link lists its key fields, separated by semicolons: SUBITEM leads to the data
  // set 44 by Code1 and Code2.
  EXPECT_THAT(describe("QueryReq11"),
              ElementsAre("444", "Code String calculated 0 ID", "ref String calculated 0 REF", "Code1 Float 0",
                          "Code2 Float 0", "TextMemo Memo 254 TRIM", "SUBITEM Integer calculated 44 Code1;Code2"));
  // CTRL leads to the data set 88 by four keys, the last of which, TERMIN, is declared after it: a
  // link may name key fields that follow it.
  EXPECT_THAT(describe("cdsTechAllow"),
              ElementsAre("384", "ISTOCHN Float 0", "CODE_PUS String 0", "GR_OBLIK Float 183 00000",
                          "SUBST Float 184", "NAME_SUBST String 185", "CTRL Integer calculated 88 ISTOCHN;CODE_PUS;SUBST;TERMIN",
                          "TERMIN DateTime 379 yyyy-mm-dd", "ZGDV Float 446", "MARK String 459"));
  EXPECT_THAT(describe("QueryBasesGouEqPol"),
              ElementsAre("217", "ISTOCHN Float 0", "N_GOU Float 0", "CODE_GOU String 0", "GR_OBLIK Float 0",
                          "SUBST Float 0", "NAME_SUBST String 90 SUBST", "C_GOU_OUT Float 218",
                          "EFFECT Float 219 #0.0", "C_GOU_IN Float 351", "VENT Float 0", "ClASS_GOU String 0"));
  EXPECT_EQ(sets.MemoryComponent("cdsTechAllow").FieldByName("NAME_SUBST").Size(), 255);
  // Only the first 38 characters are compared, enough to tell that the text reached the query;
  // changes further on in the statement do not touch this test.
  EXPECT_EQ(sets.QueryComponent("QueryBasesMain").SQL.Text().substr(0, 38), "select D.NAME_OBJ, D.DOZVILTARGET as D");
  // The engine decodes a string's stored text itself: no field decodes it.
  for (const DataSetDecl& d : decls()) {
    rt::data::DataSet& ds = sets.Component(d.component);
    for (int i = 0; i < ds.FieldCount(); ++i) EXPECT_FALSE(ds.Fields(i).OnGetText) << d.component;
  }
  // A set without declared fields takes its columns when it opens.
  EXPECT_EQ(sets.Component("QueryAssetsNull").FieldCount(), 0);
  // The tag comes from the declaration and is there before the set opens, unlike its columns.
  EXPECT_EQ(sets.Component("QueryAssetsNull").Tag, 401);
}

// Registers the same sets into the same array several times with different settings, so each call
// has to replace what the one before it left. The nine numbers looked at are those with two
// variants.
TEST(DataSetTable, TheRunChoosesTheVariantsBySettings) {
  DocumentDataSets sets;
  std::array<rt::data::DataSet*, kXmlDataSetCount> slots{};
  auto names = [&](const DataSetChoice& c) {
    sets.Register(slots, c);
    std::vector<std::string> out;
    // The slot is dereferenced without a check, so Register must have filled each of these nine
    // numbers by now.
    for (int n : {12, 13, 14, 47, 48, 49, 51, 52, 53}) out.push_back(slots[static_cast<size_t>(n)]->Name);
    return out;
  };
  EXPECT_THAT(names({0, 0, 0}),
              ElementsAre("QueryBasesPolVol", "QueryBasesPolPot", "QueryBasesSrcEmisAll", "QueryBSrcRangeAF",
                          "QueryBSrcRangeACF", "QueryBSrcRangeNNF", "QuerySrcRangeAF", "QuerySrcRangeACF",
                          "QuerySrcRangeNNF"));
  EXPECT_THAT(names({1, 1, 1}),
              ElementsAre("QueryBasesPolVolG", "QueryBasesPolPotG", "QueryBasesSrcEmis", "QueryBSrcRangeAFG",
                          "QueryBSrcRangeACFG", "QueryBSrcRangeNF", "QuerySrcRangeAFG", "QuerySrcRangeACFG",
                          "QuerySrcRangeNF"));
  // None of these settings is 0 or 1, and they are not treated alike: 12 and 13 stay with the
  // variant that 0 gives, while 14 and the numbers from 47 on take the one that 1 gives. Replacing
  // the conditions in Register by one common test would break this.
  EXPECT_THAT(names({-1, 2, -3}),
              ElementsAre("QueryBasesPolVol", "QueryBasesPolPot", "QueryBasesSrcEmis", "QueryBSrcRangeAFG",
                          "QueryBSrcRangeACFG", "QueryBSrcRangeNF", "QuerySrcRangeAFG", "QuerySrcRangeACFG",
                          "QuerySrcRangeNF"));
  // Every number of the document filled, the rest cleared.
  slots.fill(&sets.Component("QueryBasesMain"));
  // The array was filled with the root beforehand, so an unused number that Register merely
  // skipped would still hold a pointer and fail the loop below.
  sets.Register(slots, {});
  for (int n = 0; n < kXmlDataSetCount; ++n) {
    const bool none = (n >= 67 && n <= 74) || (n >= 76 && n <= 79) || n > 90;
    EXPECT_EQ(slots[static_cast<size_t>(n)] == nullptr, none) << n;
  }
  EXPECT_EQ(slots[0]->Name, "QueryBasesMain");
  EXPECT_EQ(slots[90]->Name, "QueryGouSNM");
  // Compared by address: the slot holds a pointer to the component owned by sets, so the array
  // must not outlive it. The in-memory set is registered for 17, not the query that feeds it.
  EXPECT_EQ(slots[17], &sets.Component("cdsBasesEvo"));
}

// Shows the two ways to compute fields: a function for one field, found by number and name, that
// returns its value, and a routine for a handler's name that writes the fields of the current
// record itself. CalcFieldsWithoutHandler lists what is still open after either.
TEST(DataSetTable, CalculatedFieldsTakeTheirHandlers) {
  DocumentDataSets sets;
  EXPECT_EQ(sets.CalcFieldsWithoutHandler().size(), 31u);
  // An entry of the list reads number, component, field; the prefix test further down relies on
  // the number coming first.
  EXPECT_EQ(sets.CalcFieldsWithoutHandler().front(), "0 QueryBasesMain CREATION_DATE");
  // By number and field: both variants of 14 take it.
  sets.AttachCalcField(14, "_class", [](rt::data::DataSet& ds) {
    // Classes above 0 and up to 5 are kept and anything else becomes 5: 3 stays 3, while 7 and 0
    // both give 5.
    const double k = ds.FieldByName("KLASS").AsFloat();
    return Variant::real(k > 0 && k <= 5 ? k : 5);
  });
  // By the handler's name.
  int calls = 0;
  sets.AttachCalcFields("QueryBasesSrcEmisCalcFields", [&](rt::data::DataSet& ds) {
    ++calls;
    ds.FieldByName("_L").SetAsFloat(std::abs(ds.FieldByName("L").AsFloat()));
  });
  const std::vector<std::string> left = sets.CalcFieldsWithoutHandler();
  // 31 less 27 makes four fields settled, those of the two variants of 14.
  EXPECT_EQ(left.size(), 27u);
  // Searching backwards from position 0 can only match at the start, so this is a prefix test. The
  // blank after 14 keeps a longer number that begins with the same digits from matching.
  for (const std::string& f : left) EXPECT_NE(f.rfind("14 ", 0), 0u) << f;
  // Fields that nothing computes refuse a handler.
  EXPECT_THROW(sets.AttachCalcField(14, "EMIS", [](rt::data::DataSet&) { return Variant::null(); }), DataSetDeclError);
  EXPECT_THROW(sets.AttachCalcField(8, "MATCODE", [](rt::data::DataSet&) { return Variant::null(); }),
               DataSetDeclError);
  // A handler name that no data set uses is refused, so a misspelt name cannot go unnoticed with
  // its fields left uncomputed.
  EXPECT_THROW(sets.AttachCalcFields("NoSuchCalcFields", [](rt::data::DataSet&) {}), DataSetDeclError);

  // Computed for every record: an in-memory stand-in of the query's rows.
  DataSetDecl d = *std::find_if(decls().begin(), decls().end(),
                                [](const DataSetDecl& x) { return x.component == "QueryBasesSrcEmisAll"; });
  // Works on a copy of the declaration, the shared table being constant. As an in-memory set it
  // needs a filler in place of SQL and a size for its text fields, and its rows can be written by
  // the test without a database.
  d.kind = DataSetKind::Memory;
  d.sql.clear();
  d.filledBy = "test";
  std::erase_if(d.fields, [](const FieldDecl& f) { return f.child; });  // its children are not declared here
  for (FieldDecl& f : d.fields)
    if (f.type == FieldType::String && f.role == FieldRole::Data) f.size = 20;
  DocumentDataSets one({d});
  one.AttachCalcField(14, "_CLASS", [](rt::data::DataSet& ds) {
    const double k = ds.FieldByName("KLASS").AsFloat();
    return Variant::real(k > 0 && k <= 5 ? k : 5);
  });
  // One data set takes both kinds of handler at once: _CLASS from the function and _L from the
  // routine. The values read below show that neither displaces the other.
  one.AttachCalcFields("QueryBasesSrcEmisCalcFields",
                       [](rt::data::DataSet& ds) { ds.FieldByName("_L").SetAsFloat(std::abs(ds.FieldByName("L").AsFloat())); });
  auto& cds = one.MemoryComponent("QueryBasesSrcEmisAll");
  cds.CreateDataSet();
  // The first row has a class in range and a negative length, giving 3 and 12.5; the second has a
  // class out of range and a positive length, giving 5 and 30.
  for (auto [klass, l] : {std::pair{3.0, -12.5}, std::pair{7.0, 30.0}}) {
    cds.Append();
    cds.FieldByName("KLASS").SetAsFloat(klass);
    cds.FieldByName("L").SetAsFloat(l);
    cds.Post();
  }
  // After the second Post the cursor is no longer on the first row. The calculated fields belong
  // to the current record, so the same calls give other values after Next.
  cds.First();
  EXPECT_EQ(cds.FieldByName("_CLASS").AsFloat(), 3);
  EXPECT_EQ(cds.FieldByName("_L").AsFloat(), 12.5);
  cds.Next();
  EXPECT_EQ(cds.FieldByName("_CLASS").AsFloat(), 5);
  EXPECT_EQ(cds.FieldByName("_L").AsFloat(), 30);
}

// The routines of the calculated fields name the data sets of the table,
// and every field the table calls calculated gets one.
TEST(DataSetTable, TheCalculatedFieldsRoutinesBindToItsDataSets) {
  // This loop goes from the routines to the table, and the check after it from the table to the
  // routines, so a data set renamed or renumbered on one side only is noticed.
  for (const CalcFieldsBinding& b : CalcFieldsBindings()) {
    const auto d = std::find_if(decls().begin(), decls().end(),
                                [&](const DataSetDecl& x) { return x.component == b.dataSet; });
    // This has to stop the test, since the next line dereferences the iterator.
    ASSERT_NE(d, decls().end()) << b.dataSet;
    EXPECT_EQ(d->number, b.number) << b.dataSet;
  }
  DocumentDataSets sets;
  sets.AttachCalcFields(CalcFieldsHandlerOf);
  EXPECT_THAT(sets.CalcFieldsWithoutHandler(), ::testing::IsEmpty());
}

// What the parser refuses, with the line it names.
TEST(DataSetTable, FaultsOfATableAreNamedByLine) {
  const std::string head = "set 1 QueryX query\n  element 275 productionInfo omissible\n  sql select A from B\n";
  const std::pair<std::string, std::string> cases[] = {
      {"set 100 QueryX query\n", "t.txt:1: the number 100 is not one of 0 to 99"},
      {"set 1 QueryX table\n", "t.txt:1: unknown kind table: query or memory"},
      {"  A text\n", "t.txt:1: a line outside a set or source block"},
      {"set 1 QueryX query\n  element 275 productionInfo\n", "t.txt:2: the element 275 is omissible"},
      {"set 1 QueryX query\n  element 276 productionInfo\n",
       "t.txt:2: the element 276 is sanitaryDefenceZone, not productionInfo"},
      {"set 1 QueryX query\n  element 99 Report\n", "t.txt:2: the element tag 99 is not one of 100 to 460"},
      {head + "  A word\n", "t.txt:4: unknown type word: text, number, integer, memo, date or datetime"},
      {head + "  A text -> 184 pollutanTCode\n", "t.txt:4: the element 184 is subsTCode, not pollutanTCode"},
      {head + "  A integer link -> set 100\n", "t.txt:4: a child data set is one of 1 to 99, not 100"},
      {head + "  A integer link\n", "t.txt:4: the link A names no child data set (-> set N)"},
      {head + "  A text label A\n", "t.txt:4: the label of A is its own name"},
      {head + "  A text:20\n", "t.txt:4: a size is given to text fields of in-memory sets only"},
      {head + "  A text\n  A number\n", "t.txt:5: QueryX declares the field A twice"},
      {head + "  A text format\n", "t.txt:4: unexpected format in the field A"},
      {head + "  A text calc\n", "t.txt:1: QueryX has calc fields and names no handler"},
      {"set 1 QueryX query\n  element 275 productionInfo omissible\n  A text\n", "t.txt:1: QueryX has no sql line"},
      {"set 1 M memory\n  element 275 productionInfo omissible\n  filled run\n  A text:5\n",
       "t.txt:1: M is filled by the run and names no source"},
      {"set 1 M memory\n  element 275 productionInfo omissible\n  filled run S\n  A text\n",
       "t.txt:4: the text field A of an in-memory set needs a size"},
      {"source S\n  A text\n", "t.txt:2: a source takes the fields of its columns"},
      {"set 1 QueryX query\n\tA text\n", "t.txt:2: a tab: blanks only"},
  };
  for (const auto& [text, message] : cases) {
    try {
      ParseDataSetDecls(text, "t.txt");
      // Reached only if the parser accepted the text. It records a failure without leaving the
      // loop, so the remaining cases still run.
      ADD_FAILURE() << "no fault found in\n" << text;
    } catch (const DataSetDeclError& e) {
      EXPECT_EQ(e.what(), message) << text;
    }
  }
  // Faults of the whole table.
  const std::pair<std::string, std::string> together[] = {
      {head + "  A integer link -> set 2\n", "t.txt:4: A links the data set 2, which is not declared"},
      {head + "set 1 queryx query\n  element 275 productionInfo omissible\n  sql select 1 from B\n",
       "t.txt:4: queryx is declared twice (first at t.txt:1)"},
      {"set 1 M memory\n  element 275 productionInfo omissible\n  filled run S\n  A text:5\n",
       "t.txt:1: M is filled from S, which is not a declared source"},
      {head + "source S\n  sql select 1 from B\n", "t.txt:4: the source S fills no in-memory set"},
  };
  // These need more than one block to judge. The queryx case shows that component names are
  // compared without regard to case; its number 1 occurring twice is no fault, since a number may
  // have variants.
  for (const auto& [text, message] : together) {
    try {
      // The check is given declarations and not the text, so each declaration has to carry the
      // line it came from for the messages to name it.
      CheckDataSetDecls(ParseDataSetDecls(text, "t.txt"));
      ADD_FAILURE() << "no fault found in\n" << text;
    } catch (const DataSetDeclError& e) {
      EXPECT_EQ(e.what(), message) << text;
    }
  }
  // Comments, blank lines and CR LF line ends.
  const auto parsed = ParseDataSetDecls("# a comment\r\n\r\n" + head + "  # the fields\n  A number format #0.000\n", "t.txt");
  ASSERT_EQ(parsed.size(), 1u);
  ASSERT_EQ(parsed[0].fields.size(), 1u);
  // The format itself begins with the comment sign: a # opens a comment only at the start of a
  // line, after any blanks, and not within a field's declaration.
  EXPECT_EQ(parsed[0].fields[0].format, "#0.000");
  EXPECT_EQ(parsed[0].sql, "select A from B");
}

}  // namespace
}  // namespace xmlgen
