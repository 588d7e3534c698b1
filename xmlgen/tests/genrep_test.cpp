// The XML template engine over small templates: every document is compared
// byte for byte and, when it is well-formed, read back by xmllint.
#include <sys/resource.h>

#include <csignal>
#include <functional>

#include "xmlgen/elements.h"
#include "xmlgen/tests/fixture.h"

namespace {

using namespace xmlgen;
using namespace xmlgen::testing;

// ------------------------------------------------------------ routines

TEST(GenrepRoutines, PosFromFindsFromTheStartPosition) {
  // Positions count from 1 and 0 means not found. A match at the start position itself counts
  // ("abcb" from 2 gives 2). A start past the end gives 0, a start of 0 searches from the
  // beginning, letter case matters and an empty search string is never found.
  struct {
    const char* sub;
    const char* text;
    int start;
    int pos;
  } cases[] = {
      {"b", "abcb", 1, 2},  {"b", "abcb", 2, 2}, {"b", "abcb", 3, 4}, {"b", "abcb", 5, 0},
      {"B", "abcb", 1, 0},  {"", "abc", 1, 0},   {"cb", "abcb", 0, 3}, {"x", "abc", 1, 0},
      {"abcd", "abc", 1, 0}, {"c", "abc", 3, 3},
  };
  for (const auto& c : cases) EXPECT_EQ(PosFrom(c.sub, c.text, c.start), c.pos) << c.sub << " in " << c.text << " from " << c.start;
}

// Each group of up to three bytes gives four characters, with "=" filling the places that no input
// byte reaches: "ab" leaves one such place, "a" two.
TEST(GenrepRoutines, Base64GroupsOfOneToThreeBytes) {
  EXPECT_EQ(EncodeBase64Group("abc"), "YWJj");
  EXPECT_EQ(EncodeBase64Group("ab"), "YWI=");
  EXPECT_EQ(EncodeBase64Group("a"), "YQ==");
  // The explicit length keeps the zero byte, at which a plain C string would end. FF FE 00 splits
  // into the six-bit values 63, 63, 56 and 0, which are "/", "/", "4" and "A", so the last two
  // groups of this test also cover the "+" and "/" end of the alphabet.
  EXPECT_EQ(EncodeBase64Group(std::string("\xFF\xFE\x00", 3)), "//4A");
  EXPECT_EQ(EncodeBase64Group(std::string("\xFB\xEF", 2)), "++8=");
}

// Both tables are indexed by the tag itself, without an offset. Valid tags run from 100 to 460, so
// 99 and 461 are the nearest values outside, and the names at the two ends show that the table has
// not shifted.
TEST(GenrepRoutines, ElementTable) {
  EXPECT_EQ(XmlElementNames[100], "Report");
  EXPECT_EQ(XmlElementNames[254], "req:titlE");
  EXPECT_EQ(XmlElementNames[460], "re:titlE");
  EXPECT_EQ(XmlElementNames[104], XmlElementNames[109]);  // several tags share a name
  EXPECT_EQ(XmlElementFlags[103], kNillable);
  EXPECT_EQ(XmlElementFlags[459], kOmissible);
  EXPECT_EQ(XmlElementFlags[100], kPlain);
  EXPECT_FALSE(isElementTag(99));
  EXPECT_FALSE(isElementTag(461));
}

// ------------------------------------------------------------ documents

// One case: the data sets, the template between the shared head and tail,
// and the document expected between them.
struct DocCase {
  const char* name;
  // Called by run() after the tables are emptied, so it has to register every data set its case
  // needs, the root included.
  std::function<void(Genrep&)> data;
  // Body and expected text are written with bare line feeds. Only the expected side goes through
  // crlf(), because the engine itself has to turn the template's line ends into CR LF.
  std::string body;
  std::string expected;
};

class GenrepDocuments : public Genrep {
 public:
  // Runs the cases one after another in the same fixture. Whatever a case's data function
  // registers stays in place until the next case begins, so a test may still look at the last
  // case's data sets after run() returns.
  void run(const std::vector<DocCase>& cases) {
    for (const DocCase& c : cases) {
      SCOPED_TRACE(c.name);
      // The global table is emptied before the fixture's list, so no slot is left pointing at a
      // data set of the previous case.
      XmlDataSets.fill(nullptr);
      sets.clear();
      c.data(*this);
      EXPECT_EQ(generate(kHead + c.body + kTail), crlf(kHead + c.expected + kTail));
      EXPECT_EQ(xmllint(), "");
    }
  }
};

// The element of a child data set by its flag when the data set has no
// records, one record, only null records.
TEST_F(GenrepDocuments, ChildElementsWithAndWithoutRecords) {
  // The root's LINK field has tag 1, which leads to the data set in slot 1, and that data set's
  // own tag selects the element and with it the flag under test. The inner lambda captures by
  // value because run() calls it after this function has returned.
  auto child = [](int tag, std::vector<std::vector<Variant>> rows) {
    return [tag, rows](Genrep& g) {
      // A field tag below 100 is the number of a child data set, one from 100 up is an element.
      // The link's own value plays no part here, hence the null.
      g.root({{"LINK", FieldType::Integer, 1}}, {N});
      g.set(1, "Child", tag, {{"NAME", FieldType::String, 287}, {"LINK2", FieldType::Integer, 0}}, rows);
    };
  };
  const std::string material = "  <Material>\n    <materiaLName>?</materiaLName>\n  </Material>\n";
  // The type attribute is there to be lost: a nillable child without records is rewritten as a
  // bare element with xsi:nil alone, while a nillable leaf keeps the attributes that stand before
  // its xsi:nil.
  const std::string address = "  <objectAddress type=\"a\">\n    <materiaLName>?</materiaLName>\n  </objectAddress>\n";
  const std::string list = "  <productioNList>\n    <materiaLName>?</materiaLName>\n  </productioNList>\n";
  // A record of nulls counts as no record only when the element is omissible and the record is the
  // only one. Two such records give two elements with the template's "?" kept, and a nillable
  // element is written even for one.
  run({
      {"omissible, no records: nothing, not even the whitespace", child(284, {}), material, ""},
      {"omissible, one record", child(284, {{S("Пісок"), N}}), material,
       "  <Material>\n    <materiaLName>Пісок</materiaLName>\n  </Material>\n"},
      {"omissible, one record of nulls: as no record", child(284, {{N, N}}), material, ""},
      {"omissible, two records of nulls: both written", child(284, {{N, N}, {N, N}}), material,
       "  <Material>\n    <materiaLName>?</materiaLName>\n  </Material>\n"
       "  <Material>\n    <materiaLName>?</materiaLName>\n  </Material>\n"},
      {"nillable, no records: self-closing with xsi:nil", child(411, {}), address,
       "  <objectAddress xsi:nil=\"true\"/>\n"},
      {"nillable, one record of nulls: written", child(411, {{N, N}}), address, address},
      {"plain, no records: as the template has it", child(236, {}), list, list},
      {"plain, two records", child(236, {{S("Цех 1"), N}, {S("Цех 2"), N}}), list,
       "  <productioNList>\n    <materiaLName>Цех 1</materiaLName>\n  </productioNList>\n"
       "  <productioNList>\n    <materiaLName>Цех 2</materiaLName>\n  </productioNList>\n"},
  });
}

// A leaf by its flag, with a value and null.
TEST_F(GenrepDocuments, LeavesWithAndWithoutValues) {
  // The field sits directly in the root data set, so the leaf's flag is tested without any child
  // data set being expanded.
  auto leaf = [](int tag, Variant v) {
    return [tag, v](Genrep& g) { g.root({{"V", FieldType::String, tag}}, {v}); };
  };
  // The Zip element in front is a neighbour that must come through unchanged. The template already
  // carries xsi:nil="false", so a null value has to turn the existing attribute to "true" and
  // close the element, not add a second attribute.
  const std::string email = "  <Zip>1</Zip>\n  <EMail kind=\"work\" xsi:nil=\"false\">?</EMail>\n";
  // In the stored form "#" stands for "ї", which is why "Укра#на" comes out as "Україна". In the
  // last case the search takes the first tag that begins with the name, so srcX1 gets the 5 and
  // srcX keeps its "?": the order of such elements in a template matters.
  run({
      {"plain with a value", leaf(117, S("Укра#на")), "  <Country>?</Country>\n", "  <Country>Україна</Country>\n"},
      {"plain null: as the template has it", leaf(117, N), "  <Country>?</Country>\n", "  <Country>?</Country>\n"},
      {"nillable with a value", leaf(136, S("a@b.ua")), email,
       "  <Zip>1</Zip>\n  <EMail kind=\"work\" xsi:nil=\"false\">a@b.ua</EMail>\n"},
      {"nillable null: the attributes before xsi:nil stay", leaf(136, N), email,
       "  <Zip>1</Zip>\n  <EMail kind=\"work\" xsi:nil=\"true\"/>\n"},
      {"omissible with a value", leaf(283, S("так")), "  <Zip>1</Zip>\n  <richInfo>?</richInfo>\n",
       "  <Zip>1</Zip>\n  <richInfo>так</richInfo>\n"},
      {"omissible null: the element and the whitespace before it go", leaf(283, N),
       "  <Zip>1</Zip>\n  <richInfo>?</richInfo>\n", "  <Zip>1</Zip>\n"},
      {"prefixed leaf", leaf(239, S("Цемент")), "  <pl:prodName>?</pl:prodName>\n",
       "  <pl:prodName>Цемент</pl:prodName>\n"},
      {"a name that begins a longer name is filled at its first occurrence", leaf(424, S("5")),
       "  <srcX1>?</srcX1>\n  <srcX>?</srcX>\n", "  <srcX1>5</srcX1>\n  <srcX>?</srcX>\n"},
  });
}

// Own text content, SKIP, ID and REF attributes, a prefixed closing tag.
TEST_F(GenrepDocuments, AttributesOwnTextSkipAndPrefixes) {
  run({
      {"own text content, one placeholder character dropped",
       [](Genrep& g) {
         g.root({{"LINK", FieldType::Integer, 1}}, {N});
         // The field has the same tag as its data set, so its value becomes the text of the data
         // set's own element and no inner element is looked for. The element repeats for each
         // record.
         g.set(1, "Values", 440, {{"V", FieldType::Float, 440}}, {{R(1.5)}, {R(2)}});
       },
       "  <Value>?</Value>\n", "  <Value>1.5</Value>\n  <Value>2</Value>\n"},
      {"SKIP moves the cursor to the element of its tag",
       [](Genrep& g) {
         // Fields are handled in order and each search goes forward from the cursor. The SKIP
         // field writes nothing but moves the cursor to approvedPerson; without it NAME would fill
         // the first theName, the one in orgInfo.
         g.root({{"TO", FieldType::String, 131, "SKIP"}, {"NAME", FieldType::String, 133}}, {S("не пишеться"), S("Іваненко")});
       },
       "  <orgInfo><theName>?</theName></orgInfo>\n  <approvedPerson><theName>?</theName></approvedPerson>\n",
       "  <orgInfo><theName>?</theName></orgInfo>\n  <approvedPerson><theName>Іваненко</theName></approvedPerson>\n"},
      {"ID filled, REF filled, REF removed for an empty value with the blank before it kept",
       [](Genrep& g) {
         g.root({{"LINK", FieldType::Integer, 1}}, {N});
         // NUM and REQ have tag 0, yet they are written, because the labels ID and REF make them
         // attributes of the record's element. The second record's null REQ removes REF with its
         // value and leaves the blank, hence the space before ">" in the expected text.
         g.set(1, "Ranges", 383,
               {{"NUM", FieldType::Integer, 0, "ID"}, {"REQ", FieldType::String, 0, "REF"}, {"V", FieldType::Float, 387}},
               {{I(1), S("TN12.001"), R(0.5)}, {I(2), N, R(1)}});
       },
       "  <emissionRange ID=\"0\" REF=\"x\">\n    <normEmissionFactor>?</normEmissionFactor>\n  </emissionRange>\n",
       "  <emissionRange ID=\"1\" REF=\"TN12.001\">\n    <normEmissionFactor>0.5</normEmissionFactor>\n  </emissionRange>\n"
       "  <emissionRange ID=\"2\" >\n    <normEmissionFactor>1</normEmissionFactor>\n  </emissionRange>\n"},
      {"Tag-0 fields with other labels and negative tags",
       [](Genrep& g) {
         // A field with tag 0 and no special label is passed over even when it has a value, so "x"
         // appears nowhere in the document.
         g.root({{"OFF", FieldType::String, 0}, {"LINK", FieldType::Integer, 1}}, {S("x"), N});
         // The sign of an element tag is ignored in the lookup: -119 finds the same element as
         // 119, both for the data set and for its field.
         g.set(1, "Towns", -119, {{"T", FieldType::String, -119}}, {{S("Ки#в")}});
       },
       "  <Town>?</Town>\n", "  <Town>Київ</Town>\n"},
      {"a closing tag with a namespace prefix",
       [](Genrep& g) {
         g.root({{"LINK", FieldType::Integer, 1}}, {N});
         // Tags 236 and 239 also match these names without a prefix in other tests. Here the
         // opening and the closing tag both carry "pl:", and the closing one has to be recognised
         // so that the whole element is repeated for the second record.
         g.set(1, "Products", 236, {{"NAME", FieldType::String, 239}}, {{S("Цемент")}, {S("Клінкер")}});
       },
       "  <pl:productioNList>\n    <pl:prodName>?</pl:prodName>\n  </pl:productioNList>\n",
       "  <pl:productioNList>\n    <pl:prodName>Цемент</pl:prodName>\n  </pl:productioNList>\n"
       "  <pl:productioNList>\n    <pl:prodName>Клінкер</pl:prodName>\n  </pl:productioNList>\n"},
  });
}

// Values by type: floats without a display format, formats, other types,
// escaping, markup markers, the stored text form, TRIM.
TEST_F(GenrepDocuments, ValuesByType) {
  // Puts one value of the given type into the comment element. The label carries options such as
  // TRIM, and an empty format leaves the field without a display format.
  auto value = [](FieldType type, Variant v, std::string label = {}, std::string format = {}) {
    return [=](Genrep& g) { g.root({{"V", type, 282, label, format}}, {v}); };
  };
  const std::string comment = "  <comment>?</comment>\n";
  // The text goes through crlf() later with the rest of the expected document, so "\n" in a memo
  // case stands for CR LF in the file.
  auto is = [](const std::string& text) { return "  <comment>" + text + "</comment>\n"; };
  // Without a display format a float is rounded to at most ten decimals, so 2.5E-11 becomes 0,
  // while the format "#0" turns 12.6 into 13. TRIM strips the outer blanks first and cuts from the
  // last "[" only if the text then ends in "]"; this is why "[т.9.2] далі" is kept and "[т.9.2
  // (12.001)]" goes.
  run({
      {"float 0.1", value(FieldType::Float, R(0.1)), comment, is("0.1")},
      {"float 2.5E-11", value(FieldType::Float, R(2.5e-11)), comment, is("0")},
      {"float rounded to ten decimals", value(FieldType::Float, R(3.14159265358979)), comment, is("3.1415926536")},
      {"float without a thousands separator", value(FieldType::Float, R(-1234567.25)), comment, is("-1234567.25")},
      {"float with its display format", value(FieldType::Float, R(12.6), "", "#0"), comment, is("13")},
      {"integer", value(FieldType::Integer, I(42)), comment, is("42")},
      {"date with the format yyyy-mm-dd", value(FieldType::Date, Day(2019, 10, 1), "", "yyyy-mm-dd"), comment,
       is("2019-10-01")},
      {"small integer: nothing", value(FieldType::SmallInt, I(3)), comment, is("")},
      {"boolean: nothing", value(FieldType::Boolean, Variant::logical(true)), comment, is("")},
      {"string: stored form decoded, \"&\" \"<\" \">\" escaped, quotes as they are",
       value(FieldType::String, S("ТОВ \"Ріг & Ко\" <нове> Укра#на, об$27їкт")), comment,
       is("ТОВ \"Ріг &amp; Ко\" &lt;нове&gt; Україна, об'єкт")},
      {"string: markers become markup",
       [](Genrep& g) {
         // The markers turn into "<" and ">", so one value closes the element it is written into
         // and opens another: a single field gives two elements. In a memo the same marker stays
         // text and its "&" is escaped.
         g.root({{"V", FieldType::String, 333}},
                {S("Перша@TARSA!&LT@/emisrang:pollutanTCategory@TARSA!&GT@@TARSA!&LT@emisrang:pollutanTCategory@TARSA!&GT@Друга")});
       },
       "  <emisrang:pollutanTCategory>?</emisrang:pollutanTCategory>\n",
       "  <emisrang:pollutanTCategory>Перша</emisrang:pollutanTCategory><emisrang:pollutanTCategory>Друга</emisrang:pollutanTCategory>\n"},
      {"memo: escaped, markers kept as text", value(FieldType::Memo, S("a@TARSA!&LT@b < c & d")), comment,
       is("a@TARSA!&amp;LT@b &lt; c &amp; d")},
      {"memo lines end in CR LF, also a bare line feed", value(FieldType::Memo, S("a\nb\r\nc")), comment,
       is("a\nb\nc")},
      {"memo without TRIM keeps its blanks and note", value(FieldType::Memo, S("  Текст [т.9.2]  ")), comment,
       is("  Текст [т.9.2]  ")},
      {"TRIM: the note from the last \"[\" goes, the blank before it stays",
       value(FieldType::Memo, S("  Умова [a] дотримання [т.9.2 (12.001)]  "), "TRIM"), comment,
       is("Умова [a] дотримання ")},
      {"TRIM: text after the closing bracket", value(FieldType::Memo, S(" Умова [т.9.2] далі "), "TRIM"), comment,
       is("Умова [т.9.2] далі")},
      {"TRIM: a \"]\" without \"[\"", value(FieldType::Memo, S("Умова]"), "TRIM"), comment, is("Умова]")},
      {"TRIM: blanks only", value(FieldType::Memo, S("   "), "TRIM"), comment, is("")},
      {"a character the code page lacks", value(FieldType::String, S("√2 ≈ 1,41")), comment, is("&#8730;2 &#8776; 1,41")},
  });
}

// Child data sets filtered by the key list of the link field's label.
TEST_F(GenrepDocuments, ChildFilterFromTheKeyList) {
  // Collects the filters the engine puts on the child data set. The data function clears it, so
  // after each run it holds the filters of that case alone.
  std::vector<std::string> filters;
  // 45000000 milliseconds are 12 hours 30 minutes, added to the date as a fraction of a day.
  const Variant noon = Variant::dateTime(*rt::text::encodeDate(2019, 10, 1) + rt::text::timeToFraction(45000000));
  auto keys = [&filters, noon](std::string label, Variant tend, Variant at = N) {
    return [label, tend, at, noon, &filters](Genrep& g) {
      // Parent and child share these columns because a key names a field in both: the value comes
      // from the parent's current record and the condition applies to the child's field of the
      // same name.
      const std::vector<Col> cols = {{"ISTOCHN", FieldType::Float},    {"SUBST", FieldType::String},
                                     {"GR_OBLIK", FieldType::Integer}, {"TEND", FieldType::Date},
                                     {"CODE_PUS", FieldType::Integer}, {"AT", FieldType::DateTime}};
      std::vector<Col> parent = cols;
      parent.push_back({"LINK", FieldType::Integer, 1, label});
      g.root(parent, {R(12), S("0301"), I(4), tend, I(3), at, N});
      std::vector<Col> child = cols;
      child.push_back({"NAME", FieldType::String, 185});
      // The rows differ so that each key list selects its own subset: the first two differ in TEND
      // and AT, the third has another SUBST, and the fourth another ISTOCHN and CODE_PUS.
      auto& c = g.set(1, "Pollutants", 182, child,
                      {{R(12), S("0301"), I(4), N, I(3), N, S("азоту діоксид")},
                       {R(12), S("0301"), I(4), Day(2019, 10, 1), I(3), noon, S("у строк")},
                       {R(12), S("0337"), I(4), N, I(3), N, S("вуглецю оксид")},
                       {R(13), S("0301"), I(4), N, I(5), N, S("інше джерело")}});
      filters.clear();
      c.AfterScroll = [&filters](rt::data::DataSet& d) {
        // The event fires on every move, also while no filter is set and again for each record
        // under the same filter. Empty filters and repeats of the last one are skipped, so one
        // expansion leaves one entry.
        if (!d.Filter().empty() && (filters.empty() || filters.back() != d.Filter())) filters.push_back(d.Filter());
      };
    };
  };
  const std::string body = "  <pollSubsT>\n    <pollSubstName>?</pollSubstName>\n  </pollSubsT>\n";
  auto names = [](std::vector<std::string> ns) {
    std::string s;
    for (const auto& n : ns) s += "  <pollSubsT>\n    <pollSubstName>" + n + "</pollSubstName>\n  </pollSubsT>\n";
    return s;
  };
  // Keys are separated by ";" and joined with AND. Strings are quoted, dates are not, and a null
  // gives "is null " with a trailing blank unless a "-" before the key drops the term. For
  // "SUBST;TEND" with a null TEND the first and fourth rows remain: the second has a date and the
  // third another SUBST.
  struct {
    DocCase doc;
    std::string filter;
  } cases[] = {
      {{"a \"-\" term of a null value is left out", keys("ISTOCHN;SUBST;GR_OBLIK;-TEND", N), body,
        names({"азоту діоксид", "у строк"})},
       "ISTOCHN=12 AND SUBST='0301' AND GR_OBLIK=4"},
      {{"a \"-\" term of a date value is written", keys("ISTOCHN;SUBST;GR_OBLIK;-TEND", Day(2019, 10, 1)), body,
        names({"у строк"})},
       "ISTOCHN=12 AND SUBST='0301' AND GR_OBLIK=4 AND TEND=01.10.2019"},
      {{"a dropped first term", keys("-TEND;SUBST", N), body, names({"азоту діоксид", "у строк", "інше джерело"})},
       "SUBST='0301'"},
      {{"a trailing \";\"", keys("ISTOCHN;CODE_PUS;", N), body, names({"азоту діоксид", "у строк", "вуглецю оксид"})},
       "ISTOCHN=12 AND CODE_PUS=3"},
      {{"an ordinary term of a null value", keys("SUBST;TEND", N), body, names({"азоту діоксид", "інше джерело"})},
       "SUBST='0301' AND TEND is null "},
      {{"a date-time key with its time", keys("AT;GR_OBLIK", N, noon), body, names({"у строк"})},
       "AT=01.10.2019 12:30:00 AND GR_OBLIK=4"},
  };
  for (auto& c : cases) {
    // One case at a time, since a joint run would leave only the last case's filter to compare.
    run({c.doc});
    EXPECT_EQ(filters, std::vector<std::string>{c.filter}) << c.doc.name;
  }
  // Each expanded data set is left unfiltered on its first record.
  rt::data::DataSet& child = *XmlDataSets[1];
  // The slot still holds the data set of the last case, because run() empties the table at the
  // start of a case and not at its end.
  EXPECT_EQ(child.Filter(), "");
  EXPECT_FALSE(child.Filtered());
  EXPECT_EQ(child.RecNo(), 1);
}

// A child data set expanded under every record of its parent starts afresh
// with that record's keys; an omissible child with no match is left out.
TEST_F(GenrepDocuments, ChildUnderEveryRecordOfItsParent) {
  run({{"sources and their sources of release",
        [](Genrep& g) {
          g.root({{"LINK", FieldType::Integer, 1}}, {N});
          // ISTOCHN does two jobs: its tag 171 writes it as srcCode, and the label of EVO names it
          // as the key for data set 2. EVO comes after it, so the code is written before the child
          // elements.
          g.set(1, "Sources", 188, {{"ISTOCHN", FieldType::Float, 171}, {"EVO", FieldType::Integer, 2, "ISTOCHN"}},
                {{R(1), N}, {R(2), N}, {R(3), N}});
          // ISTOCHN has no tag here and serves only as the key. The rows are out of order on
          // purpose: source 1 must collect "a" and "b" from around the "c" of source 2, and source
          // 3 finds nothing, so its srcEvolving goes together with the whitespace before it.
          g.set(2, "Evolving", 347, {{"ISTOCHN", FieldType::Float}, {"CODE", FieldType::String, 173}},
                {{R(1), S("a")}, {R(2), S("c")}, {R(1), S("b")}});
        },
        "  <srcEmissionProps>\n    <srcCode>?</srcCode>\n"
        "    <srcEvolving><evolvingSrcCode>?</evolvingSrcCode></srcEvolving>\n  </srcEmissionProps>\n",
        "  <srcEmissionProps>\n    <srcCode>1</srcCode>\n"
        "    <srcEvolving><evolvingSrcCode>a</evolvingSrcCode></srcEvolving>\n"
        "    <srcEvolving><evolvingSrcCode>b</evolvingSrcCode></srcEvolving>\n  </srcEmissionProps>\n"
        "  <srcEmissionProps>\n    <srcCode>2</srcCode>\n"
        "    <srcEvolving><evolvingSrcCode>c</evolvingSrcCode></srcEvolving>\n  </srcEmissionProps>\n"
        "  <srcEmissionProps>\n    <srcCode>3</srcCode>\n  </srcEmissionProps>\n"}});
}

// A quote inside a string key is doubled, so the value cannot change what
// the filter selects.
TEST_F(Genrep, KeyWithAQuoteStaysOneValue) {
  // Put between quotes unchanged, this value would read SUBST='a' OR SUBST<>'' and select both
  // records. With its quotes doubled it is one string literal, equal to the first record's SUBST
  // only.
  root({{"SUBST", FieldType::String}, {"LINK", FieldType::Integer, 1, "SUBST"}}, {S("a' OR SUBST<>'"), N});
  set(1, "Pollutants", 182, {{"SUBST", FieldType::String}, {"NAME", FieldType::String, 185}},
      {{S("a' OR SUBST<>'"), S("так")}, {S("b"), S("ні")}});
  EXPECT_EQ(generate(kHead + "  <pollSubsT><pollSubstName>?</pollSubstName></pollSubsT>\n" + kTail),
            crlf(kHead + "  <pollSubsT><pollSubstName>так</pollSubstName></pollSubsT>\n" + kTail));
  EXPECT_EQ(xmllint(), "");
}

// Embedded files from the database's FILES folder.
TEST_F(GenrepDocuments, EmbeddedFiles) {
  // The folder is called "Files" here and "FILES" in the later tests; the engine finds it in
  // either letter case, as it does the files in it.
  std::filesystem::create_directories(db + "/Files");
  // The contents are 4, 5, 6, 3 and 2 bytes long, so the last base64 group is met with one, two
  // and three bytes: "abcd" gives the full group "YWJj" and then "ZA==".
  dir.put("DB/Files/four.txt", "abcd");
  dir.put("DB/Files/five.RTF", "abcde");
  dir.put("DB/Files/six.jpg", "abcdef");
  dir.put("DB/Files/plan.jpeg", "abc");
  dir.put("DB/Files/схема'.bmp", "ab");
  // Lies one level above the files folder, where a plain joining of the folder and "../secret.txt"
  // would find it.
  dir.put("DB/secret.txt", "secret");
  auto file = [](Variant name) {
    // The label F makes the field's value a file name whose content is embedded, where it would
    // otherwise be written as text.
    return [name](Genrep& g) { g.root({{"GENPLAN", FieldType::String, 162, "F"}}, {name}); };
  };
  const std::string body = "  <enterpriseMap type=\"image/jpeg\" ID=\"x\" xsi:nil=\"false\">?</enterpriseMap>\n";
  // The type follows the extension, and "jpeg" falls to text/plain. The ID is the name from the
  // field after decoding, so "FIVE.rtf" keeps the field's letter case and not that of five.RTF on
  // disk.
  auto embedded = [](const char* type, const char* id, const char* base64) {
    return std::string("  <enterpriseMap type=\"") + type + "\" ID=\"" + id + "\" xsi:nil=\"false\">" + base64 +
           "</enterpriseMap>\n";
  };
  // Without a file the template's type and ID stay as they are; only xsi:nil changes and the
  // element closes itself.
  const std::string missing = "  <enterpriseMap type=\"image/jpeg\" ID=\"x\" xsi:nil=\"true\"/>\n";
  run({
      {"4 bytes", file(S("four.txt")), body, embedded("text/plain", "four.txt", "YWJjZA==")},
      {"5 bytes, the name's letter case of no matter", file(S("FIVE.rtf")), body,
       embedded("text/richtext", "FIVE.rtf", "YWJjZGU=")},
      {"6 bytes", file(S("six.jpg")), body, embedded("image/jpeg", "six.jpg", "YWJjZGVm")},
      {"jpeg: four letters", file(S("plan.jpeg")), body, embedded("text/plain", "plan.jpeg", "YWJj")},
      {"a name in the stored form", file(S("схема$27.bmp")), body, embedded("image/bmp", "схема'.bmp", "YWI=")},
      {"a missing file: empty, by the element's flag", file(S("none.jpg")), body, missing},
      {"no name", file(N), body, missing},
  });
  // A missing file or an empty name is an ordinary case and brings up no message, unlike the names
  // below.
  EXPECT_TRUE(script.boxes().empty());

  // A name that reaches out of FILES is not looked up: reported, then empty.
  for (const char* name : {"../secret.txt", "..\\secret.txt", ".."}) {
    SCOPED_TRACE(name);
    // Drops the boxes of the previous name, so that the count of one below belongs to this name
    // alone.
    script.clear();
    script.answer(rt::ui::mrOk);
    XmlDataSets.fill(nullptr);
    sets.clear();
    root({{"GENPLAN", FieldType::String, 162, "F"}}, {S(name)});
    EXPECT_EQ(generate(kHead + body + kTail), crlf(kHead + missing + kTail));
    ASSERT_EQ(script.boxes().size(), 1u);
    EXPECT_EQ(script.boxes()[0].title, "Помилка");
    EXPECT_EQ(script.boxes()[0].text, std::string("Файл \"") + name +
                                          "\" (поле Root.GENPLAN) не вкладено: вкладаються лише файли з каталогу "
                                          "FILES бази даних.");
    EXPECT_EQ(script.boxes()[0].icon, rt::ui::BoxIcon::Error);
  }
}

// A file that embeds under every record of a data set, present for some.
TEST_F(Genrep, EmbeddedFileLabelStaysForTheNextRecord) {
  dir.put("DB/FILES/a.gif", "GIF");
  root({{"LINK", FieldType::Integer, 1}}, {N});
  // The record without a file comes first: handling it must not change the field in a way that
  // affects the record after it.
  auto& pics = set(1, "Pics", 255, {{"FILE", FieldType::String, 162, "F"}}, {{S("none.gif")}, {S("a.gif")}});
  EXPECT_EQ(generate(kHead +
                     "  <illustratioN><enterpriseMap type=\"t\" ID=\"i\" xsi:nil=\"false\">?</enterpriseMap>"
                     "</illustratioN>\n" +
                     kTail),
            crlf(kHead + "  <illustratioN><enterpriseMap type=\"t\" ID=\"i\" xsi:nil=\"true\"/></illustratioN>\n" +
                 "  <illustratioN><enterpriseMap type=\"image/gif\" ID=\"a.gif\" xsi:nil=\"false\">R0lG"
                 "</enterpriseMap></illustratioN>\n" + kTail));
  EXPECT_EQ(xmllint(), "");
  // The label is what marks the value as a file name, so it has to be the same after every record
  // as before the first.
  EXPECT_EQ(pics.FieldByName("FILE").DisplayLabel(), "F");
}

// A double quote inside an attribute value.
TEST_F(Genrep, QuoteInAnAttributeValue) {
  dir.put("DB/FILES/a\"b.txt", "x");
  // NUM comes first and takes the nearest ID attribute, that of infoRef; the file then fills the
  // ID of enterpriseMap. In attributes a double quote becomes &quot;, while in element text it is
  // left as it is.
  root({{"NUM", FieldType::String, 0, "ID"}, {"FILE", FieldType::String, 162, "F"}}, {S("1\"2 & <3>"), S("a\"b.txt")});
  EXPECT_EQ(generate(kHead + "  <infoRef ID=\"?\"><enterpriseMap type=\"t\" ID=\"i\">?</enterpriseMap></infoRef>\n" + kTail),
            crlf(kHead +
                 "  <infoRef ID=\"1&quot;2 &amp; &lt;3&gt;\"><enterpriseMap type=\"text/plain\" ID=\"a&quot;b.txt\">"
                 "eA==</enterpriseMap></infoRef>\n" +
                 kTail));
  EXPECT_EQ(xmllint(), "");
}

// Writing a float that has no display format gives the field the ten-decimal one, and the field
// still has it after the document is done. W has tag 0, is never written and so keeps its empty
// format.
TEST_F(Genrep, FloatFieldKeepsItsDisplayFormat) {
  auto& r = root({{"V", FieldType::Float, 282}, {"W", FieldType::Float, 0}}, {R(0.1), R(0.2)});
  generate(kHead + "  <comment>?</comment>\n" + kTail);
  EXPECT_EQ(r.FieldByName("V").DisplayFormat, "#0.##########");
  EXPECT_EQ(r.FieldByName("W").DisplayFormat, "");  // never written
}

// ------------------------------------------------------------ the file

TEST_F(Genrep, TemplateLinesEndInCrLfAndTheRestIsCopied) {
  root({{"V", FieldType::String, 117}}, {S("UA")});
  // The template mixes CR LF, a bare line feed, an empty line and a lone carriage return, and its
  // last line has no end. Each kind comes out as one CR LF, the empty line is kept and the last
  // line gets an end too.
  dir.put("bases1.xml",
          "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<Report>\n\n  <Country>?</Country>\r  <Zip/>\r\n"
          "</Report>\n<!-- end -->");
  GenerateXmlFromTemplate(templatePath());
  EXPECT_EQ(dir.get("DB/xml/doc.xml"),
            "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<Report>\r\n\r\n  <Country>UA</Country>\r\n"
            "  <Zip/>\r\n</Report>\r\n<!-- end -->\r\n");
  EXPECT_EQ(xmllint(), "");
  EXPECT_TRUE(CheckOutputBrackets());
}

TEST_F(Genrep, ValuesInTheDeclaredEncoding) {
  // UTF-8 has "√", so it is written as itself, whereas in a windows-1251 document it becomes
  // &#8730;.
  root({{"V", FieldType::String, 117}}, {S("Укра#на √")});
  // The element holds a word in place of "?", and the value replaces it whole.
  const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Report><Country>Країна</Country></Report>\n";
  EXPECT_EQ(generate(text, std::nullopt),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Report><Country>Україна √</Country></Report>\r\n");
  EXPECT_EQ(xmllint(), "");
}

TEST_F(Genrep, AnOldDocumentIsReplaced) {
  // The old file is longer than the new document, so any tail left from it would show in the
  // comparison.
  dir.put("DB/xml/doc.xml", std::string(5000, 'x'));
  root({{"V", FieldType::String}}, {S("UA")});
  EXPECT_EQ(generate(kHead + kTail), crlf(kHead + kTail));
  EXPECT_EQ(xmllint(), "");
}

TEST_F(Genrep, MissingTemplateThrowsBeforeAnythingIsWritten) {
  dir.put("DB/xml/doc.xml", "old");
  root({{"V", FieldType::String}}, {N});
  try {
    // The template has to be opened before the document is, since opening the document first could
    // already have emptied the old one.
    GenerateXmlFromTemplate(dir / "none.xml");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + (dir / "none.xml") + "\". No such file or directory");
  }
  EXPECT_EQ(dir.get("DB/xml/doc.xml"), "old");
}

// An element missing from the rest of the template: a box for each such
// data set; the rest is copied.
TEST_F(Genrep, ElementMissingFromTheTemplate) {
  script.answer(rt::ui::mrOk);
  // A is handled before B. The failed search for Material must leave the cursor where it was, or
  // the productioNList after it would not be found for data set 2.
  root({{"A", FieldType::Integer, 1}, {"B", FieldType::Integer, 2}}, {N, N});
  set(1, "Materials", 284, {{"NAME", FieldType::String, 287}}, {{S("Пісок")}});
  set(2, "Products", 236, {{"NAME", FieldType::String, 239}}, {{S("Цемент")}});
  const std::string body = "  <productioNList><prodName>?</prodName></productioNList>\n";
  EXPECT_EQ(generate(kHead + body + kTail),
            crlf(kHead + "  <productioNList><prodName>Цемент</prodName></productioNList>\n" + kTail));
  EXPECT_EQ(xmllint(), "");
  ASSERT_EQ(script.boxes().size(), 1u);
  EXPECT_EQ(script.boxes()[0].title, "Помилка");
  EXPECT_EQ(script.boxes()[0].text, "Помилка в шаблоні");
  EXPECT_EQ(script.boxes()[0].icon, rt::ui::BoxIcon::Error);
  EXPECT_EQ(script.boxes()[0].buttons, std::vector<int>{rt::ui::IDOK});
}

// A data-set error while the document is written: the file keeps what was
// written, and the check reports the document as not whole, although its
// brackets balance.
TEST_F(Genrep, DataSetErrorLeavesTheFileAsWritten) {
  root({{"LINK", FieldType::Integer, 1}}, {N});
  set(1, "Materials", 284, {{"NAME", FieldType::String, 287}, {"SUB", FieldType::Integer, 2, "NOSUCH"}},
      {{S("Пісок"), N}});
  set(2, "Kinds", 285, {{"KIND", FieldType::String, 285}}, {{S("x")}});
  // NAME is written before SUB, whose key NOSUCH is a field of neither data set. The document
  // therefore stops right after the closing materiaLName tag, without the rest of the body or the
  // shared tail.
  EXPECT_EQ(generate(kHead + "  <Material><materiaLName>?</materiaLName><materiaLKind>?</materiaLKind></Material>\n" +
                     kTail),
            crlf(kHead) + "  <Material><materiaLName>Пісок</materiaLName>");
  EXPECT_FALSE(CheckOutputBrackets());

  // The next document is whole again.
  sets.front()->FieldByName("LINK").Tag = 0;
  // With its tag at 0 LINK no longer leads to Materials, so the faulty key is not reached. The
  // check must turn true again: the mark of a broken document belongs to the last generation only.
  generate(kHead + kTail);
  EXPECT_TRUE(CheckOutputBrackets());
}

// A write that fails (the file-size limit reached) at the document's last
// write or in its middle: the file keeps what reached it, and the check
// reports the document as not whole, although its brackets balance (the
// limit falls after a tag).
TEST_F(Genrep, AFailedWriteCutsTheDocument) {
  struct {
    int rows;
    // Offset from which the next ">" is looked for. With 0 the cut comes after the XML declaration
    // of a small document; with 70000 it falls in the middle of one with 3000 records.
    size_t cutAfterTagFrom;
  } cases[] = {{1, 0}, {3000, 70000}};
  const std::string text = kHead + "  <productioNList><prodName>?</prodName></productioNList>\n" + kTail;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    XmlDataSets.fill(nullptr);
    sets.clear();
    root({{"LINK", FieldType::Integer, 1}}, {N});
    set(1, "Products", 236, {{"NAME", FieldType::String, 239}},
        std::vector<std::vector<Variant>>(static_cast<size_t>(c.rows), {S("Цемент портландський")}));
    // The first run has no limit and gives the whole document, from which the cut is chosen and
    // against which the second run is compared.
    generate(text);
    const std::string whole = dir.get("DB/xml/doc.xml");
    // The 1 added makes the limit a byte count that includes the ">", so the brackets in the cut
    // file balance and the text alone would not show the failure.
    const size_t limit = whole.find('>', c.cutAfterTagFrom) + 1;
    // The limit has to fall short of the whole document, or no write would fail.
    ASSERT_LT(limit, whole.size());

    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit limited = before;
    // Only the soft limit is lowered; the hard one stays, so the process may raise the soft limit
    // back afterwards.
    limited.rlim_cur = limit;
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit return an
    // error, so it has to be ignored before the limit is set and restored only after the limit is
    // lifted.
    void (*signalBefore)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // Called directly because the template from the first run is still in place, so nothing but
    // the document is written under the limit.
    GenerateXmlFromTemplate(templatePath());
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, signalBefore);

    EXPECT_EQ(dir.get("DB/xml/doc.xml"), whole.substr(0, limit));
    EXPECT_FALSE(CheckOutputBrackets());
  }
}

// A data set or field naming what is not there ends the document with a
// message naming it.
TEST_F(Genrep, LinksOutsideTheTables) {
  // The size of a tag decides how it is checked: -5 is reported as a data-set number outside 0 to
  // 99, -461 and 470 as element tags outside 100 to 460. A SKIP field needs an element tag, so 50,
  // otherwise a valid data-set number, is refused there.
  struct {
    const char* name;
    std::function<void(Genrep&)> data;
    std::string message;
  } cases[] = {
      {"no root", [](Genrep&) {}, "Набір даних 0 не зареєстровано"},
      {"root tag", [](Genrep& g) { g.set(0, "Root", 99, {{"V"}}, {{N}}); },
       "Набір даних 0 (Root) має тег елемента 99 поза межами від 100 до 460"},
      {"negative child number", [](Genrep& g) { g.root({{"LINK", FieldType::Integer, -5}}, {N}); },
       "Поле Root.LINK: номер набору даних -5 поза межами від 0 до 99"},
      {"empty slot", [](Genrep& g) { g.root({{"LINK", FieldType::Integer, 7}}, {N}); },
       "Поле Root.LINK: набір даних 7 не зареєстровано"},
      {"child without an element tag",
       [](Genrep& g) {
         g.root({{"LINK", FieldType::Integer, 1}}, {N});
         g.set(1, "Child", 0, {{"V"}}, {});
       },
       "Поле Root.LINK: набір даних 1 (Child) має тег елемента 0 поза межами від 100 до 460"},
      {"leaf tag", [](Genrep& g) { g.root({{"V", FieldType::String, 470}}, {S("x")}); },
       "Поле Root.V: тег елемента 470 поза межами від 100 до 460"},
      {"negative leaf tag", [](Genrep& g) { g.root({{"V", FieldType::String, -461}}, {S("x")}); },
       "Поле Root.V: тег елемента -461 поза межами від 100 до 460"},
      {"SKIP of a data-set number", [](Genrep& g) { g.root({{"V", FieldType::String, 50, "SKIP"}}, {S("x")}); },
       "Поле Root.V: тег елемента 50 поза межами від 100 до 460"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    XmlDataSets.fill(nullptr);
    sets.clear();
    c.data(*this);
    dir.put("bases1.xml", kHead + "  <Zip>1</Zip>\n" + kTail);
    try {
      GenerateXmlFromTemplate(templatePath());
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const XmlLinkError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  // The document keeps what was written before.
  EXPECT_EQ(dir.get("DB/xml/doc.xml"), "<?xml version=\"1.0\" encoding=\"windows-1251\"?>");
}

TEST_F(Genrep, CheckOutputBrackets) {
  root({{"V"}}, {N});
  generate(kHead + kTail);
  EXPECT_TRUE(CheckOutputBrackets());
  // The last document was whole, so only the absence of the file can make the check fail here.
  std::filesystem::remove(documentPath());
  EXPECT_FALSE(CheckOutputBrackets());
  // The check follows the order of the brackets and not just their totals. In "<a>>\r\n<" there
  // are two of each, but the second ">" has no open "<" before it. An empty file counts as
  // balanced.
  struct {
    const char* text;
    bool balanced;
  } cases[] = {
      {"<a>\r\n<b x=\"1\"/>\r\n</a>\r\n", true},
      {"", true},
      {"<a>\r\n</a", false},
      {"a>\r\n<b", false},  // ">" before its "<", though the totals balance
      {"<a>>\r\n<", false},
  };
  for (const auto& c : cases) {
    // Replaces the document without generating one, so the result depends on the text alone, the
    // last generation having been whole.
    dir.put("DB/xml/doc.xml", c.text);
    EXPECT_EQ(CheckOutputBrackets(), c.balanced) << c.text;
  }
}

}  // namespace
