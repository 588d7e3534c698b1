// The RTF composer over small templates and fragments written by the tests;
// outputs compared byte for byte, one read back by unrtf.
#include "docgen/datrtf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/storedtext.h"
#include "runtime/data/clientdataset.h"
#include "runtime/os/testing/run.h"
#include "runtime/os/tests/tempdir.h"
#include "runtime/paths/paths.h"
#include "runtime/text/codepage.h"
#include "runtime/text/format.h"
#include "runtime/ui/dialogs.h"

namespace {

using docgen::TDataRtf;
using rt::data::ClientDataSet;
using rt::data::FieldType;

// The escaped form of "*" + name + "*".
std::string mk(const std::string& name) { return TDataRtf::RtfEscape("*" + name + "*"); }
// For expected texts without asterisks. Markup characters pass through unchanged, so it does not
// serve for field values; those go through RtfValueText.
std::string esc(const std::string& text) { return TDataRtf::RtfEscape(text); }

// Describes one field of a test data set. The constructor lets the cases give a name, tag and
// label and leave the rest: the type is then String and there is no display format.
struct Column {
  Column(std::string n, int t, std::string l, FieldType ty = FieldType::String, std::string format = {})
      : name(std::move(n)), tag(t), label(std::move(l)), type(ty), displayFormat(std::move(format)) {}
  std::string name;
  // Tells the composer how to write the field: 1 fills the marker of the label, 2 inserts a
  // picture fragment, 4 inserts a table fragment after the record's fields, and -1 fills a nested
  // block from slot 1. Fields with 0, such as INDUST, are not written.
  int tag;
  // The marker name without its asterisks. When it is empty, makeSet leaves the field's display
  // label as it is.
  std::string label;
  FieldType type;
  std::string displayFormat;
};

// An in-memory data set with these fields and rows (values as text), at its
// first record.
std::unique_ptr<ClientDataSet> makeSet(const std::vector<Column>& fields,
                                       const std::vector<std::vector<std::string>>& rows) {
  // The caller owns the set. The composer's slots take a raw pointer to it, so a test has to clear
  // the slot before the set is freed.
  auto ds = std::make_unique<ClientDataSet>();
  // Strings get room for 255 characters; the other types are given no size.
  for (const Column& f : fields) ds->FieldDefs().Add(f.name, f.type, f.type == FieldType::String ? 255 : 0);
  ds->CreateDataSet();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    rt::data::Field& f = ds->FieldByName(fields[i].name);
    f.Tag = fields[i].tag;
    if (!fields[i].label.empty()) f.SetDisplayLabel(fields[i].label);
    f.DisplayFormat = fields[i].displayFormat;
  }
  for (const auto& row : rows) {
    ds->Append();
    // A row may be shorter than the field list. Empty text is not assigned at all, so an empty
    // number or date stays unset instead of being parsed from "".
    for (std::size_t i = 0; i < row.size(); ++i)
      if (!row[i].empty()) ds->Fields(static_cast<int>(i)).SetAsString(row[i]);
    ds->Post();
  }
  // Appending leaves the set on its last record, while the composer starts from the current one.
  ds->First();
  return ds;
}

// A table fragment as the conversion saves it: header groups, then the table
// whose caption cell holds the sentinel (when given), then the closing brace.
std::string tableFragment(const std::string& caption, const std::string& body = "1") {
  // Insertion starts at the first \trowd and leaves out the final brace, so the font table in
  // front must not appear in outputs. The second row gives the table a body that no caption mode
  // touches.
  return "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Arial;}}\r\n\\trowd\\cellx900 " + caption + "\\cell\\row\r\n" +
         "\\trowd\\cellx900 " + body + "\\cell\\row\r\n}";
}
// The letter "Ъ" in code page 1251, as RtfEscape writes it.
const std::string kSentinel = "\\'da";

// Runs the composer without a real database: data sets live in memory, and templates and fragments
// are files in a temporary folder. compose() brackets the steps of a test between opening and
// closing the document.
class RtfComposer : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::text::setFormatSettings(rt::text::FormatSettings{});
    rt::os::setProgramFolder(dir / "prog/");
    // The .keep files are there for their folders. PreparePaths makes TABLES/RTF only when TABLES
    // itself exists.
    dir.put("DB/TABLES/.keep", "");
    dir.put("prog/Template/.keep", "");
    rtf = std::make_unique<TDataRtf>();
    rtf->Generator.DBPath = dir / "DB";
  }
  // The program folder is shared by the whole process, so it is cleared before the temporary
  // folder goes away.
  void TearDown() override { rt::os::setProgramFolder(""); }

  // The name includes its extension here, while InsertTableFragment and InsertPictureFragment are
  // given it without.
  void putFragment(const std::string& name, const std::string& bytes) { dir.put("DB/TABLES/RTF/" + name, bytes); }

  // Writes the template doc.rtf, runs the composer over it with the steps of
  // `run` between OpenOutput and CloseDocument, and returns the output.
  std::string compose(const std::string& tpl, const std::function<void(TDataRtf&)>& run) {
    dir.put("prog/Template/doc.rtf", tpl);
    rtf->PreparePaths("doc", "");
    // A failed opening is reported but does not stop the helper, since ASSERT macros need a void
    // function.
    EXPECT_TRUE(rtf->OpenOutput());
    run(*rtf);
    rtf->CloseDocument();
    return dir.get("DB/Docs/doc.rtf");
  }
  // Copies up to the insertion marker "*Т*" and consumes it, as a writer
  // does before it inserts fragments.
  static void toInsertionMarker(TDataRtf& r) {
    const std::string marker = mk("Т");
    const int64_t m = r.FindInFile(r.WorkHandle, r.SourcePos, marker);
    // A failed ASSERT leaves this helper alone, not the test that called it; the position then
    // stays where it was.
    ASSERT_GE(m, 0);
    r.CopyRange(r.WorkHandle, r.OutHandle, r.SourcePos, m);
    // Moving past the marker keeps it out of the output, because later copying starts from
    // SourcePos.
    r.SourcePos = m + static_cast<int64_t>(marker.size());
  }
  // Fills slot 0 from the current position, without or with a block.
  static void fill(TDataRtf& r, const std::string& block = {}) {
    // FillDatasetRtf returns the position it has reached, and storing it is the caller's job.
    // Without that the next copy would write the same part of the template again.
    r.SourcePos = r.FillDatasetRtf(0, r.SourcePos, block);
  }

  TempDir dir;
  // Whatever the script reports through this callback fails the test. A test that expects a
  // message box queues its answer first and then inspects boxes().
  rt::ui::DialogScript dialogs{[](const std::string& message) { ADD_FAILURE() << message; }};
  std::unique_ptr<TDataRtf> rtf;
};

TEST(RtfEscape, HighBytesOfCodePage1251AsLowerCaseHex) {
  struct Case {
    std::string text, expected;
  } cases[] = {
      {"*НАЗВА*", "*\\'cd\\'c0\\'c7\\'c2\\'c0*"},
      {"їєЇЄіІґҐ", "\\'bf\\'ba\\'af\\'aa\\'b3\\'b2\\'b4\\'a5"},
      {"Ъ", "\\'da"},
      {"№ 5 – «так»", "\\'b9 5 \\'96 \\'ab\\'f2\\'e0\\'ea\\'bb"},
      // Markup and line breaks pass unchanged in markers and captions.
      {"a\\b{c}\r\n", "a\\b{c}\r\n"},
      // Beyond code page 1251: the Unicode escape.
      {"≈€", "\\u8776?\\'88"},
  };
  for (const Case& c : cases) EXPECT_EQ(TDataRtf::RtfEscape(c.text), c.expected) << c.text;
  // Five letters of four bytes each and two asterisks. Marker lengths in the tests below follow
  // the same count.
  EXPECT_EQ(mk("НАЗВА").size(), 22u);
  // Values: backslash and braces are escaped too.
  EXPECT_EQ(TDataRtf::RtfValueText("a\\b{ї}"), "a\\\\b\\{\\'bf\\}");
}

TEST_F(RtfComposer, FindInFileTwoPassesOverBlocksOf1000Bytes) {
  // At offset 950 this marker ends at 1070, so it crosses the end of the first block of 1000 bytes
  // and no single block holds it whole.
  const std::string marker120 = "*" + std::string(118, 'M') + "*";
  const std::string x(5000, 'x');
  // In the second case the first marker stands at 950, across the boundary, and the other at 950 +
  // 120 + 130 = 1200, inside the second block. Searching whole blocks alone would give 1200; the
  // answer has to be 950. Offsets count from the start of the file even when the search begins
  // later, as with 1711.
  struct Case {
    const char* what;
    std::string content;
    int64_t start;
    std::string text;
    int64_t expected;
  } cases[] = {
      {"marker across the first boundary", x.substr(0, 950) + marker120 + x.substr(0, 500), 0, marker120, 950},
      {"earlier of two, only the later inside a first-pass block",
       x.substr(0, 950) + marker120 + x.substr(0, 130) + marker120 + x.substr(0, 900), 0, marker120, 950},
      {"first occurrence at or after start", "ab*cd*ef*", 3, "*", 5},
      {"hit in the last short block", x.substr(0, 2500) + "$", 0, "$", 2500},
      {"search from inside the file", x.substr(0, 1700) + "$" + x.substr(0, 10) + "$", 1701, "$", 1711},
      {"not found", x.substr(0, 3000), 0, "$", -1},
      {"empty file", "", 0, "$", -1},
      {"start past the end", "abc", 10, "a", -1},
  };
  for (const Case& c : cases) {
    dir.put("f.bin", c.content);
    docgen::RtfFile file;
    ASSERT_TRUE(file.OpenRead(dir / "f.bin"));
    EXPECT_EQ(rtf->FindInFile(file, c.start, c.text), c.expected) << c.what;
  }
}

TEST_F(RtfComposer, CopyRangeCopiesTheRangeInBlocks) {
  std::string content;
  // The letters repeat every 26 bytes and 1000 is not a multiple of 26, so a block that is
  // skipped, repeated or shifted changes the result.
  for (int i = 0; i < 2600; ++i) content += static_cast<char>('a' + i % 26);
  dir.put("src.bin", content);
  struct Case {
    // The end is exclusive, and count is what CopyRange must return. An empty or reversed range
    // copies nothing, and {2000, 9000} stops at the end of the 2600-byte file after 600 bytes.
    int64_t from, to, count;
  } cases[] = {{0, 2600, 2600}, {7, 2007, 2000}, {1000, 1999, 999}, {5, 5, 0}, {9, 3, 0}, {2000, 9000, 600}};
  for (const Case& c : cases) {
    docgen::RtfFile src, dst;
    ASSERT_TRUE(src.OpenRead(dir / "src.bin"));
    ASSERT_TRUE(dst.Create(dir / "dst.bin"));
    EXPECT_EQ(rtf->CopyRange(src, dst, c.from, c.to), c.count) << c.from << ".." << c.to;
    // Closed before it is read back, so that nothing written is still held by the handle.
    dst.Close();
    EXPECT_EQ(dir.get("dst.bin"), content.substr(static_cast<std::size_t>(c.from), static_cast<std::size_t>(c.count)));
  }
}

TEST_F(RtfComposer, PreparePathsSetsPathsFoldersAndNewObject) {
  const std::string db = dir / "DB";
  // Values other than 1, so that the reset by PreparePaths can be seen.
  rtf->TableNo = 7;
  rtf->ChapterTableNo = 4;
  // The callback gives the target in its stored form, as the table would, and PreparePaths
  // compares that form. The decoded text further down is therefore not recognised.
  rtf->Generator.PermitTarget = [] {
    return common::EncodeStoredText("отримання дозволу на викиди для новоствореного об’єкта");
  };
  rtf->PreparePaths("bases", "bases2");
  // The paths are built with backslashes and DOCS in upper case, while the folder on disk is Docs.
  // Opening files through these paths relies on the runtime to resolve both.
  EXPECT_EQ(rtf->RtfFolder, db + "\\TABLES\\RTF\\");
  EXPECT_EQ(rtf->TemplatePath, dir / "prog/" + "Template\\bases.rtf");
  EXPECT_EQ(rtf->WorkPath, db + "\\TABLES\\RTF\\bases.rtf");
  EXPECT_EQ(rtf->OutPath, db + "\\DOCS\\bases2.rtf");
  EXPECT_EQ(rtf->NewObject, 1);
  EXPECT_EQ(rtf->TableNo, 1);
  EXPECT_EQ(rtf->ChapterTableNo, 1);
  EXPECT_TRUE(std::filesystem::is_directory(db + "/Docs"));
  EXPECT_TRUE(std::filesystem::is_directory(db + "/TABLES/RTF"));

  rtf->Generator.PermitTarget = [] {
    return common::EncodeStoredText("отримання дозволу на викиди для існуючого об’єкта");
  };
  rtf->PreparePaths("dozvil", "");
  EXPECT_EQ(rtf->OutPath, db + "\\DOCS\\dozvil.rtf");
  EXPECT_EQ(rtf->NewObject, 0);
  // The decoded text is not the stored form.
  rtf->Generator.PermitTarget = [] { return std::string("отримання дозволу на викиди для новоствореного об’єкта"); };
  rtf->PreparePaths("", "");
  EXPECT_EQ(rtf->NewObject, 0);

  // Without a Tables folder the fragment folder is not made, silently.
  TempDir other;
  // This folder has no TABLES, so the fragment folder has no parent to go into. Docs is still
  // made.
  rtf->Generator.DBPath = other.path();
  rtf->PreparePaths("doc", "");
  EXPECT_TRUE(std::filesystem::is_directory(other / "Docs"));
  EXPECT_FALSE(std::filesystem::exists(other / "TABLES"));
  EXPECT_FALSE(rtf->OpenOutput());
}

// The byte-exact cases: template, composer steps, output.
TEST_F(RtfComposer, ComposesTemplates) {
  const std::string head = "{\\rtf1\\ansi\\ansicpg1251 ";
  // Declared outside the cases because the composer and the scroll handler keep plain pointers to
  // them while a case runs.
  std::unique_ptr<ClientDataSet> ds, detail;
  // The parts are functions because each case needs its own data sets and fragments, which must
  // not be made until its turn comes.
  struct Case {
    const char* what;
    std::function<std::string()> tpl;  // also prepares data sets and fragments
    std::function<void(TDataRtf&)> run;
    std::function<std::string()> expected;
  };
  // Replaces the set in slot 0, the slot that fill() reads. Slot 1 is for nested sets and is
  // assigned by the case that needs it.
  auto set = [&](std::vector<Column> fields, std::vector<std::vector<std::string>> rows) {
    ds = makeSet(fields, rows);
    rtf->DataSets[0] = ds.get();
  };
  const std::string name = mk("НАЗВА"), addr = mk("АДРЕСА"), code = mk("КОД");
  const std::string block = mk("ЗВЯЗОК"), section = mk("ВИРОБНИЦТВО"), next = mk("СИРОВИНА");

  std::string longLabel;  // 29 letters and 2 more bytes: a marker of 120 bytes
  // 29 letters of four bytes are 116, and "ab" with the two asterisks brings the marker to 120.
  for (int i = 0; i < 29; ++i) longLabel += "Ж";
  longLabel += "ab";

  const std::vector<Case> cases = {
      {"line breaks inside markers are removed in the working copy",
       [&] {
         set({{"NAME_OBJ", 1, "НАЗВА"}, {"ADDR", 1, "АДРЕСА"}}, {{"ab", "cd"}});
         // НАЗВА broken right after its opening asterisk, АДРЕСА inside.
         return head + "N=*\r\n\\'cd\\'c0\\'c7\\'c2\\'c0* A=*\\'c0\\'c4\r\n\\'d0\\'c5\\'d1\r\n\\'c0* \r\nend}";
       },
       [](TDataRtf& r) { fill(r); }, [&] { return head + "N=ab A=cd \r\nend}"; }},

      {"a 120-byte marker across the 1000-byte boundary: the earlier of two",
       [&] {
         set({{"LONG", 1, longLabel}}, {{"v"}});
         EXPECT_EQ(mk(longLabel).size(), 120u);
         // The padding counts in the length of head, so the first marker starts at exactly 950 and
         // crosses the block boundary. One field fills one marker, so the second one stays in the
         // output.
         return head + std::string(950 - head.size(), 'x') + mk(longLabel) + std::string(130, 'y') + mk(longLabel) +
                "}";
       },
       [](TDataRtf& r) { fill(r); },
       [&] { return head + std::string(950 - head.size(), 'x') + "v" + std::string(130, 'y') + mk(longLabel) + "}"; }},

      {"a block over three records",
       [&] {
         set({{"NAME", 1, "НАЗВА"}}, {{"a"}, {"b"}, {"c"}});
         return head + "X" + block + "[" + name + "]" + block + "Y}";
       },
       [&](TDataRtf& r) { fill(r, block); }, [&] { return head + "X[a][b][c]Y}"; }},

      {"a block over no record is left out with its markers",
       [&] {
         set({{"NAME", 1, "НАЗВА"}}, {});
         // The same marker stands inside and after the block. With no record the block goes, and
         // the fields are not filled anywhere else, so the outer marker stays.
         return head + "X" + block + "[" + name + "]" + block + "Y" + name + "}";
       },
       [&](TDataRtf& r) { fill(r, block); }, [&] { return head + "XY" + name + "}"; }},

      {"without a block the fields of an empty data set are filled empty",
       [&] {
         set({{"NAME", 1, "НАЗВА"}, {"ADDR", 1, "АДРЕСА"}}, {});
         // Unlike the block case, the markers here are consumed and replaced by nothing, so an
         // empty data set leaves no marker in a plain form.
         return head + "1:" + name + " 2:" + addr + ".}";
       },
       [&](TDataRtf& r) { fill(r); }, [&] { return head + "1: 2:.}"; }},

      {"a nested block per master record",
       [&] {
         // The field with Tag -1 has no value of its own; its label names the inner block, which
         // is filled from slot 1 once per record of the outer set.
         const std::string ind = mk("ГАЛУЗЬ"), pro = mk("ВИРОБНИЧИЙ ПРОЦЕС");
         set({{"NAME_IND", 1, "НАЗВА ГАЛУЗІ"}, {"__PRO__", -1, "ВИРОБНИЧИЙ ПРОЦЕС"}}, {{"I1", ""}, {"I2", ""}});
         detail = makeSet({{"INDUST", 0, ""}, {"TNAME", 1, "НАЗВА ВИРОБНИЦТВА"}},
                          {{"I1", "p1"}, {"I1", "p2"}, {"I3", "p3"}});
         ClientDataSet* d = detail.get();
         // Plays the part of a master-detail link: each move of the master filters the detail to
         // its own rows. I1 gets p1 and p2, I2 gets none and loses its inner block, and p3 belongs
         // to no master row.
         auto follow = [d](rt::data::DataSet& master) {
           d->SetFilter("INDUST = '" + master.FieldByName("NAME_IND").AsString() + "'");
           d->SetFiltered(true);
           d->First();
         };
         // The master already stands on its first record when the handler is attached, so the
         // filter has to be applied once by hand.
         follow(*ds);
         ds->AfterScroll = follow;
         rtf->DataSets[1] = d;
         return head + ind + "(" + mk("НАЗВА ГАЛУЗІ") + ":" + pro + "<" + mk("НАЗВА ВИРОБНИЦТВА") + ">" + pro + ")" +
                ind + "}";
       },
       [&](TDataRtf& r) { fill(r, mk("ГАЛУЗЬ")); }, [&] { return head + "(I1:<p1><p2>)(I2:)}"; }},

      {"two fields of one label take its markers in field order",
       [&] {
         set({{"ADDR1", 1, "АДРЕСА"}, {"ADDR2", 1, "АДРЕСА"}}, {{"x", "y"}});
         // Each field takes the next marker after the previous one, so the two values go to the
         // first two places and the third marker remains.
         return head + "1:" + addr + " 2:" + addr + " 3:" + addr + "}";
       },
       [&](TDataRtf& r) { fill(r); }, [&] { return head + "1:x 2:y 3:" + addr + "}"; }},

      {"stored text is decoded, then escaped",
       [&] {
         set({{"NAME", 1, "НАЗВА"}}, {{"#ї $27"}});
         // In the stored form "#" stands for "ї", "ї" stands for "є" and "$27" for an apostrophe.
         // Decoding must come before escaping, and gives "їє '".
         return head + name + "}";
       },
       [&](TDataRtf& r) { fill(r); }, [&] { return head + "\\'bf\\'ba '}"; }},

      {"numbers and dates as plain text, display formats not applied",
       [&] {
         set({{"Q", 1, "К", FieldType::Float, "0.000"},
              {"D", 1, "Д", FieldType::Date},
              {"E", 1, "П", FieldType::Float}},
             {{"2,5", "01.02.2024", ""}});
         // The float keeps its text "2,5" although its display format asks for three decimals. The
         // third field is unset and its marker becomes nothing.
         return head + mk("К") + ";" + mk("Д") + ";" + mk("П") + "}";
       },
       [&](TDataRtf& r) { fill(r); }, [&] { return head + "2,5;01.02.2024;}"; }},

      {"a value with a backslash and braces stays text",
       [&] {
         set({{"NAME", 1, "НАЗВА"}}, {{"a\\par}{\\b x"}});
         // If the value were written as it is, its "}" would close the document group and "\par"
         // would act as a command.
         return head + name + "}";
       },
       [&](TDataRtf& r) { fill(r); }, [&] { return head + "a\\\\par\\}\\{\\\\b x}"; }},

      {"a picture named up to its first dot",
       [&] {
         set({{"ILLFILE", 2, "ІЛЮСТРАЦІЯ"}, {"ILLUSTR", 1, "ПІДПИС"}}, {{"пл#н.v2.jpg", "cap"}});
         // The stored name decodes to "плїн.v2.jpg", and what stands before the first dot gives
         // плїн.rtf. The inserted part starts at the first "\par", which "\pard" also matches, and
         // leaves out the closing brace.
         putFragment("плїн.rtf", "{\\rtf1{\\fonttbl}\\pard\\par {\\pict 0102}}");
         return head + "<" + mk("ІЛЮСТРАЦІЯ") + "|" + mk("ПІДПИС") + ">}";
       },
       [&](TDataRtf& r) { fill(r); }, [&] { return head + "<\\pard\\par {\\pict 0102}|cap>}"; }},

      {"Tag 4 puts two paragraphs and the named table after the record's fields",
       [&] {
         set({{"Id", 1, "ПУНКТ"}, {"Text", 1, "ТЕКСТ"}, {"Tab", 4, ""}}, {{"1.", "a", "t12_T"}, {"2.", "b", ""}});
         // Text in a Tag 4 field is the name of the fragment. The first record gets its table
         // inside its own copy of the block, and the empty name of the second inserts nothing, not
         // even the two paragraphs.
         putFragment("t12_T.rtf", tableFragment("x"));
         return head + mk("УМОВА") + "(" + mk("ПУНКТ") + " " + mk("ТЕКСТ") + ")" + mk("УМОВА") + "}";
       },
       [&](TDataRtf& r) { fill(r, mk("УМОВА")); },
       [&] {
         return head + "(1. a\\par \\par \\trowd\\cellx900 x\\cell\\row\r\n\\trowd\\cellx900 1\\cell\\row\r\n)(2. b)}";
       }},

      {"a missing field marker ends the record's fields; the same label after the block stays",
       [&] {
         set({{"NAME", 1, "НАЗВА"}, {"CODE", 1, "КОД"}, {"ADDR", 1, "АДРЕСА"}}, {{"a", "1", "x"}, {"b", "2", "y"}});
         // The fields are taken in the order NAME, CODE, ADDR. CODE has no marker inside the
         // block, so ADDR is not tried either and its marker stays in both copies.
         return head + "X" + block + "[" + name + " " + addr + "]" + block + "Y" + code + "}";
       },
       [&](TDataRtf& r) { fill(r, block); }, [&] { return head + "X[a " + addr + "][b " + addr + "]Y" + code + "}"; }},

      {"a block marker found once fills nothing and keeps the position",
       [&] {
         set({{"NAME", 1, "НАЗВА"}}, {{"a"}});
         return head + "X" + block + "[" + name + "]}";
       },
       [&](TDataRtf& r) {
         const int64_t before = r.SourcePos;
         EXPECT_EQ(r.FillDatasetRtf(0, before, block), before);
         // Returning the starting position tells the caller that nothing was consumed, both for a
         // block marker without its pair and for one that is absent.
         EXPECT_EQ(r.FillDatasetRtf(0, before, mk("НЕМАЄ")), before);
       },
       [&] { return head + "X" + block + "[" + name + "]}"; }},

      {"a missing section marker runs the writer where the document stands",
       [&] {
         set({{"NAME", 1, "НАЗВА"}}, {{"a"}});
         // The marker stands here once, so there is no section to cut out. It is copied as text,
         // and the writer still fills the field behind it.
         return head + "X" + section + "[" + name + "]}";
       },
       [&](TDataRtf& r) { r.ReplaceSection(section, "2", [&r] { fill(r); }); },
       [&] { return head + "X" + section + "[a]}"; }},

      {"chapter text 0 drops the section; the next one starts after its closing marker",
       [&] {
         set({{"NAME", 1, "НАЗВА"}}, {{"a"}});
         // The dropped section holds both a $ and a field marker. Neither may reach the output,
         // and the $ that the next call replaces must be its own.
         return head + "A" + section + "sec $ " + name + section + next + "ch $." + next + "B}";
       },
       [&](TDataRtf& r) {
         r.ReplaceSection(section, "0", [] { ADD_FAILURE() << "the writer of a dropped section ran"; });
         r.ReplaceSection(next, "5", [] {});
       },
       [&] { return head + "Ach 5.B}"; }},

      {"chapter 3 replaces the first $ only and restarts the table number",
       [&] {
         putFragment("t4_1.rtf", tableFragment(kSentinel));
         return head + section + "Chapter $. Cost $ " + mk("Т") + " end" + section + "}";
       },
       [&](TDataRtf& r) {
         r.Generator.NumMode = 3;
         r.ChapterNo = 3;
         // Starting from 5 makes the restart visible: the caption must read 3.1.
         r.ChapterTableNo = 5;
         r.ReplaceSection(section, "3", [&r] {
           toInsertionMarker(r);
           r.InsertTableFragment("t4_1");
         });
       },
       [&] {
         return head + "Chapter 3. Cost $ \\trowd\\cellx900 " + esc("Таблиця 3.1") +
                "\\cell\\row\r\n\\trowd\\cellx900 1\\cell\\row\r\n end}";
       }},

      {"a writer that goes past the section's end repeats nothing",
       [&] {
         set({{"NAME", 1, "НАЗВА"}}, {{"v"}});
         // The section's body is just "a", and the field marker lies behind the closing marker.
         // The writer copies up to it, closing marker included, and ReplaceSection must then go on
         // from there instead of returning to the section's end.
         return head + section + "a" + section + "b" + name + "c}";
       },
       [&](TDataRtf& r) { r.ReplaceSection(section, "1", [&r] { fill(r); }); },
       [&] { return head + "a" + section + "bvc}"; }},

      {"a $ after the section's closing marker is not the section's",
       [&] { return head + section + "no number" + section + " price $}"; },
       [&](TDataRtf& r) { r.ReplaceSection(section, "4", [] {}); }, [&] { return head + "no number price $}"; }},

      {"an empty chapter text removes the $ and keeps the table number",
       [&] {
         putFragment("t4_1.rtf", tableFragment(kSentinel));
         return head + section + "Chapter $." + section + "}";
       },
       [&](TDataRtf& r) {
         r.Generator.NumMode = 3;
         r.ChapterNo = 6;
         // The caption 6.3 proves that an empty chapter text leaves the running number alone,
         // while a chapter number restarts it. The table lands where the $ stood, since no marker
         // was searched for.
         r.ChapterTableNo = 3;
         r.ReplaceSection(section, "", [&r] { r.InsertTableFragment("t4_1"); });
       },
       [&] {
         return head + "Chapter \\trowd\\cellx900 " + esc("Таблиця 6.3") +
                "\\cell\\row\r\n\\trowd\\cellx900 1\\cell\\row\r\n.}";
       }},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new composer per case keeps modes, chapter numbers and positions of one case out of the
    // next.
    rtf = std::make_unique<TDataRtf>();
    rtf->Generator.DBPath = dir / "DB";
    // Must run before compose, because it also fills slot 0 and writes the fragments.
    const std::string tpl = c.tpl();
    EXPECT_EQ(compose(tpl, c.run), c.expected());
    EXPECT_FALSE(std::filesystem::exists(dir / "DB/TABLES/RTF/doc.rtf")) << "the working copy is left";
    // The slots hold plain pointers, so they are emptied before the sets behind them are freed.
    rtf->DataSets = {};
    detail.reset();
    ds.reset();
  }
}

TEST_F(RtfComposer, CaptionsByNumMode) {
  for (const char* n : {"t2_1", "t10_1", "t9_1(12)", "t8_11", "t13_2(4)"})
    putFragment(std::string(n) + ".rtf", tableFragment(kSentinel));
  putFragment("t6_9.rtf", tableFragment("none"));
  // Mode 1 reads the number from the fragment's name: t10_1 gives 10.1, t8_11 gives 8.1.1, and a
  // source in brackets is dropped. Mode 2 counts through the document and mode 3 within the
  // chapter. The others leave the caption cell empty but still remove the sentinel.
  struct Case {
    int mode;
    std::vector<std::string> fragments;
    std::vector<std::string> captions;  // empty: no sentinel in that fragment
  } cases[] = {
      {0, {"t2_1"}, {""}},
      {1,
       {"t2_1", "t10_1", "t9_1(12)", "t8_11", "t13_2(4)"},
       {"Таблиця 2.1", "Таблиця 10.1", "Таблиця 9.1", "Таблиця 8.1.1", "Таблиця 13.2"}},
      // The fragment without its sentinel still counts.
      {2, {"t2_1", "t6_9", "t10_1"}, {"Таблиця 1", "", "Таблиця 3"}},
      {3, {"t2_1", "t10_1", "t13_2(4)"}, {"Таблиця 6.1", "Таблиця 6.2", "Таблиця 6.3"}},
      {7, {"t2_1"}, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    rtf = std::make_unique<TDataRtf>();
    rtf->Generator.DBPath = dir / "DB";
    rtf->Generator.NumMode = c.mode;
    std::string expected = "{";
    const std::string out = compose("{" + mk("Т") + "}", [&](TDataRtf& r) {
      r.ChapterNo = 6;
      toInsertionMarker(r);
      for (std::size_t i = 0; i < c.fragments.size(); ++i) {
        const std::string bytes = c.fragments[i] == "t6_9" ? "none" : esc(c.captions[i]);
        const std::string table = "\\trowd\\cellx900 " + bytes + "\\cell\\row\r\n\\trowd\\cellx900 1\\cell\\row\r\n";
        // The result is the number of bytes written after the caption is in place, not the size of
        // the fragment file.
        EXPECT_EQ(r.InsertTableFragment(c.fragments[i]), static_cast<int64_t>(table.size()));
        expected += table;
      }
    });
    EXPECT_EQ(out, expected + "}");
  }
}

TEST_F(RtfComposer, FragmentsThatAreMissingOrBrokenWriteNothing) {
  putFragment("t2_1.rtf", "{\\rtf1 no table here\\par}");
  putFragment("pic.rtf", "{\\rtf1 no paragraph}");
  putFragment("t5_1.rtf", tableFragment(kSentinel));
  const std::string out = compose("{A}", [&](TDataRtf& r) {
    // A counting mode, so that a fragment which wrongly used up a number would show in the caption
    // of the last one.
    r.Generator.NumMode = 2;
    // The file exists but has no \trowd to start from. The missing table, the picture without \par
    // and the missing picture likewise return 0.
    EXPECT_EQ(r.InsertTableFragment("t2_1"), 0);
    EXPECT_EQ(r.InsertTableFragment("t3_1"), 0);
    EXPECT_EQ(r.InsertPictureFragment("pic"), 0);
    EXPECT_EQ(r.InsertPictureFragment("nopic"), 0);
    // Inserting nothing leaves both counters where they were, so the numbering has no gap. A table
    // that does go in advances both, whichever mode prints the caption.
    EXPECT_EQ(r.TableNo, 1);
    EXPECT_EQ(r.ChapterTableNo, 1);
    r.InsertTableFragment("t5_1");
    EXPECT_EQ(r.TableNo, 2);
    EXPECT_EQ(r.ChapterTableNo, 2);
  });
  // Inserting does not move SourcePos, so the template follows whole after the table.
  EXPECT_EQ(out, "\\trowd\\cellx900 " + esc("Таблиця 1") + "\\cell\\row\r\n\\trowd\\cellx900 1\\cell\\row\r\n{A}");
}

TEST_F(RtfComposer, MarkerWithoutItsClosingAsteriskCopiesTheRestUnchanged) {
  const std::string unclosed = "{A *\\'cd\\'c0 and no end\r\n\\par more}";
  // From the opening asterisk to the closing one this is 1 + 4 + 996 + 1 = 1002 bytes, over the
  // limit of 1000. A valid marker follows, to show that it is still filled although the rest was
  // copied unchanged.
  const std::string tooLong = "{A *\\'cd" + std::string(996, 'x') + "* " + mk("НАЗВА") + "}";
  for (const std::string& tpl : {unclosed, tooLong}) {
    dialogs.clear();
    // The answer is queued beforehand, because opening the document shows the message box.
    dialogs.answer(rt::ui::mrOk);
    auto ds = makeSet({{"NAME", 1, "НАЗВА"}}, {{"a"}});
    rtf->DataSets[0] = ds.get();
    // The markers of the rest are still filled where they stand whole.
    std::string expected = tpl;
    // The unclosed template holds no whole marker, so there the output must equal the template
    // itself.
    if (const std::size_t at = expected.find(mk("НАЗВА")); at != std::string::npos)
      expected.replace(at, mk("НАЗВА").size(), "a");
    EXPECT_EQ(compose(tpl, [](TDataRtf& r) { fill(r); }), expected);
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    const rt::ui::BoxRequest& box = dialogs.boxes()[0];
    EXPECT_EQ(box.title, "Помилка");
    EXPECT_EQ(box.icon, rt::ui::BoxIcon::Error);
    // Position 3 counts from zero: "{", "A" and a space come before the asterisk.
    EXPECT_EQ(box.text, "У шаблоні " + dir.path() +
                            "/prog/Template/doc.rtf маркер з позиції 3 не закрито зірочкою в межах "
                            "1000 байтів. Решту шаблону скопійовано без змін.");
    rtf->DataSets = {};
  }
  // 1000 bytes from the opening to the closing asterisk are still a marker.
  dialogs.clear();
  // 1 + 4 + 994 + 1 bytes make exactly 1000 with both asterisks, the longest marker accepted. The
  // test passes when no message appears and the template comes out unchanged.
  const std::string longest = "{*\\'cd" + std::string(994, 'x') + "*}";
  ASSERT_EQ(longest.find('}') - 1, 1000u);
  EXPECT_EQ(compose(longest, [](TDataRtf&) {}), longest);
  EXPECT_TRUE(dialogs.boxes().empty());
}

TEST_F(RtfComposer, OpenOutputFailuresLeaveNoWorkingCopy) {
  // The template is missing.
  rtf->PreparePaths("absent", "");
  EXPECT_FALSE(rtf->OpenOutput());
  EXPECT_FALSE(std::filesystem::exists(dir / "DB/TABLES/RTF/absent.rtf"));
  EXPECT_TRUE(std::filesystem::exists(dir / "DB/Docs/absent.rtf"));  // may exist empty

  // The output cannot be created: nothing else is made.
  dir.put("prog/Template/doc.rtf", "{x}");
  rtf->PreparePaths("doc", "");
  // PreparePaths does not make this folder, so creating the output fails. The path is replaced
  // after the call because PreparePaths would set it again.
  rtf->OutPath = dir / "DB/nofolder/doc.rtf";
  EXPECT_FALSE(rtf->OpenOutput());
  // The output is created before the working copy, so a failure there leaves nothing behind in the
  // fragment folder.
  EXPECT_FALSE(std::filesystem::exists(dir / "DB/TABLES/RTF/doc.rtf"));

  // A run that fails after opening.
  rtf->PreparePaths("doc", "");
  ASSERT_TRUE(rtf->OpenOutput());
  EXPECT_TRUE(std::filesystem::exists(dir / "DB/TABLES/RTF/doc.rtf"));
  rtf->AbandonDocument();
  EXPECT_FALSE(std::filesystem::exists(dir / "DB/TABLES/RTF/doc.rtf"));
  rtf->CloseDocument();  // nothing open: nothing happens

  // The output fails while the rest is copied.
  rtf->PreparePaths("doc", "");
  // A Linux device that can be opened but refuses each write as if the disk were full. The failure
  // therefore comes while the document is being closed, not when it is opened.
  rtf->OutPath = "/dev/full";
  ASSERT_TRUE(rtf->OpenOutput());
  EXPECT_THROW(
      try { rtf->CloseDocument(); } catch (const docgen::RtfFileError& e) {
        // EXPECT_THROW checks the type alone, so the inner try compares the message and throws the
        // same exception on.
        EXPECT_STREQ(e.what(), "Unable to write to /dev/full: No space left on device");
        throw;
      },
      docgen::RtfFileError);
  EXPECT_FALSE(std::filesystem::exists(dir / "DB/TABLES/RTF/doc.rtf"));
  // Even after the exception both handles are closed and the working copy is gone, so the composer
  // can be used for another run.
  EXPECT_FALSE(rtf->WorkHandle.IsOpen() || rtf->OutHandle.IsOpen());

  // The module goes away during a run.
  rtf->PreparePaths("doc", "");
  ASSERT_TRUE(rtf->OpenOutput());
  // Destroying the composer with a document open has to remove the working copy too.
  rtf.reset();
  EXPECT_FALSE(std::filesystem::exists(dir / "DB/TABLES/RTF/doc.rtf"));
}

// Decimal character references of unrtf's HTML to UTF-8.
std::string decodeEntities(const std::string& html) {
  std::string out;
  for (std::size_t i = 0; i < html.size(); ++i) {
    // Handles references in decimal form, such as &#1058; for "Т". Named ones like &lt; pass
    // through unchanged.
    if (html.compare(i, 2, "&#") == 0) {
      const std::size_t end = html.find(';', i);
      // A "&#" without a semicolon is copied as plain characters.
      if (end != std::string::npos) {
        rt::text::appendUtf8(out, static_cast<char32_t>(std::stoul(html.substr(i + 2, end - i - 2))));
        // The loop's own increment then steps past the semicolon.
        i = end;
        continue;
      }
    }
    out += html[i];
  }
  return out;
}

TEST_F(RtfComposer, OutputReadsBackInUnrtf) {
  const std::string tpl =
      "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}\r\n"
      "\\pard\\f0 " +
      esc("Підприємство: ") + mk("НАЗВА") + "\\par\r\n" + mk("ВИРОБНИЦТВО") + esc("Розділ $") + "\\par\r\n" + mk("Т") +
      "\\pard\\par\r\n" + mk("ВИРОБНИЦТВО") + "}";
  putFragment("t2_1.rtf", tableFragment(kSentinel, esc("Продукція")));
  auto ds = makeSet({{"NAME", 1, "НАЗВА"}}, {{"ТОВ {Ки#вська} \\ 1"}});
  rtf->DataSets[0] = ds.get();
  // Mode 1 takes 2.1 from the name t2_1, so the caption does not depend on the chapter number.
  rtf->Generator.NumMode = 1;
  compose(tpl, [](TDataRtf& r) {
    // The name's marker comes before the section in the template, so it is filled first; the
    // section then continues from the position left by fill.
    fill(r);
    r.ReplaceSection(mk("ВИРОБНИЦТВО"), "2", [&r] {
      toInsertionMarker(r);
      r.InsertTableFragment("t2_1");
    });
  });
  const rt::os::testing::ProgramRun unrtf = rt::os::testing::runProgram({UNRTF_EXE, "--nopict", "--html", dir.path() + "/DB/Docs/doc.rtf"});
  // The messages of unrtf are printed with the failure, because a missing program would otherwise
  // look like a wrong document.
  ASSERT_EQ(unrtf.status, 0) << "unrtf is needed (scripts/install-deps): " << UNRTF_EXE << "\n" << unrtf.err;
  const std::string text = decodeEntities(unrtf.out);
  EXPECT_NE(text.find("Підприємство: ТОВ {Київська} \\ 1"), std::string::npos) << text;
  EXPECT_NE(text.find("Розділ 2"), std::string::npos) << text;
  EXPECT_NE(text.find("Таблиця 2.1"), std::string::npos) << text;
  EXPECT_NE(text.find("Продукція"), std::string::npos) << text;
  // The template has no asterisk outside its markers, so any one left here belongs to a marker
  // that was not consumed.
  EXPECT_EQ(text.find("*"), std::string::npos) << text;
}

}  // namespace
