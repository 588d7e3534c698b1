/*
 * Runs IniFile against real files in a temporary folder of its own for each test. A test lays down
 * exact bytes with put, reads or writes through one or more IniFile objects, and compares either
 * the returned values or the whole file as get returns it, so a changed line end or blank shows
 * up. The fixture sets the decimal separator to a comma before each test, because the float
 * expectations depend on it, and puts default settings back afterwards.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/ini/ini.h"
#include "runtime/text/format.h"

using rt::ini::IniFile;
namespace fs = std::filesystem;

namespace {

class Ini : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the template has to be a writable array.
    char tmpl[] = "/tmp/tarsa-ini-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    rt::text::FormatSettings f;
    // With the comma "3,25" reads as a number and "3.25" does not; TypedValues relies on both.
    f.decimalSeparator = ',';
    rt::text::setFormatSettings(f);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    // The format settings outlive the fixture, so they go back to defaults here or the comma would
    // reach later tests.
    rt::text::setFormatSettings(rt::text::FormatSettings{});
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void put(const std::string& name, const std::string& bytes) const {
    // Binary mode keeps CR and LF as given. The temporary stream closes at the end of the
    // statement, so the bytes are in the file before an IniFile looks at it.
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  // A missing file gives an empty string, the same as an empty file; use entries to tell them
  // apart.
  std::string get(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    // Directory order is unspecified; sorting lets a test compare the exact list and so catch a
    // leftover temporary file or a second spelling of a name.
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string dir_;
};

}  // namespace

TEST_F(Ini, MissingFileReadsAsEmptyAndIsNotCreatedByReading) {
  IniFile ini(path("REPORT.INI"));
  // The default comes back as given: its single blank is not trimmed, unlike a value from the
  // file.
  EXPECT_EQ(ini.readString("INFO", "title.xlt", " "), " ");
  EXPECT_EQ(ini.readInteger("HAZARD_CLASS", "Usual0", 0), 0);
  EXPECT_FALSE(ini.sectionExists("INFO"));
  EXPECT_TRUE(ini.readSections().empty());
  EXPECT_TRUE(entries().empty());
}

TEST_F(Ini, LookupIgnoresCaseAndTheFirstOccurrenceWins) {
  put("KALDOR.INI",
      "; companion folders\r\n"
      "orphan=before any section\r\n"
      "[Folders]\r\n"
      "  NSI = /data/nsi  \r\n"
      "nsi=/second\r\n"
      "Quoted=\"  spaced  \"\r\n"
      "Single='x'\r\n"
      "Half=\"x\r\n"
      "no equals sign\r\n"
      ";Database=/commented\r\n"
      "Empty=\r\n"
      "[FOLDERS]\r\n"
      "Database=/in/second/section\r\n");
  IniFile ini(path("KALDOR.INI"));
  EXPECT_EQ(ini.readString("FOLDERS", "nsi", ""), "/data/nsi");
  // Trimming stops at the quotes, so the blanks inside them survive.
  EXPECT_EQ(ini.readString("folders", "QUOTED", ""), "  spaced  ");
  EXPECT_EQ(ini.readString("FOLDERS", "Single", ""), "x");
  // A quote without its partner at the end is part of the value.
  EXPECT_EQ(ini.readString("FOLDERS", "Half", ""), "\"x");
  // A key with nothing after the equals sign exists, so the default "d" is not used.
  EXPECT_EQ(ini.readString("FOLDERS", "Empty", "d"), "");
  EXPECT_TRUE(ini.valueExists("FOLDERS", "Empty"));
  // Only the first section of a name is looked at.
  EXPECT_EQ(ini.readString("FOLDERS", "Database", "none"), "none");
  EXPECT_FALSE(ini.valueExists("FOLDERS", "Database"));
  // Keys above the first header cannot be reached through an empty section name.
  EXPECT_EQ(ini.readString("", "orphan", "none"), "none");
  // The list leaves out the second nsi, the comment and the line without an equals sign, and gives
  // each name as the file spells it.
  EXPECT_EQ(ini.readSection("Folders"), (std::vector<std::string>{"NSI", "Quoted", "Single", "Half", "Empty"}));
  EXPECT_EQ(ini.readSections(), (std::vector<std::string>{"Folders"}));
}

TEST_F(Ini, WriteChangesOneLineInPlaceAndKeepsTheRest) {
  const std::string before =
      "; REPORT.INI\r\n"
      "[T8]\r\n"
      "spec_names = 1\r\n"
      "pdk_code=0 \r\n"
      "\r\n"
      "[Prop]\n"
      "manual=1\n";
  put("REPORT.INI", before);
  IniFile ini(path("report.ini"));
  // Only the text after the equals sign changes: the file keeps its own spelling of the key and
  // the blanks around the sign.
  ini.writeInteger("t8", "SPEC_NAMES", 0);
  EXPECT_EQ(get("REPORT.INI"),
            "; REPORT.INI\r\n"
            "[T8]\r\n"
            "spec_names = 0\r\n"
            "pdk_code=0 \r\n"
            "\r\n"
            "[Prop]\n"
            "manual=1\n");
  // A new key goes after the section's last line that is not blank.
  ini.writeString("T8", "new", "x");
  // The added line ends with CR LF although its section uses LF: it matches the first line of the
  // file, as the added line in OddBytesSurviveAWrite does.
  ini.writeString("PROP", "tail", "y");
  EXPECT_EQ(get("REPORT.INI"),
            "; REPORT.INI\r\n"
            "[T8]\r\n"
            "spec_names = 0\r\n"
            "pdk_code=0 \r\n"
            "new=x\r\n"
            "\r\n"
            "[Prop]\n"
            "manual=1\n"
            "tail=y\r\n");
  EXPECT_EQ(entries(), (std::vector<std::string>{"REPORT.INI"}));  // no second spelling, no temp file
}

TEST_F(Ini, WriteCreatesFileAndSections) {
  IniFile ini(path("T6.INI"));
  ini.writeInteger("OBJ_HAZARD_CLASS", "class", 2);
  EXPECT_EQ(get("T6.INI"), "[OBJ_HAZARD_CLASS]\r\nclass=2\r\n");
  ini.writeInteger("PRPL", "prpl_total", 3);
  // A section added to a file with content is set off by a blank line; the first section of a new
  // file is not.
  EXPECT_EQ(get("T6.INI"), "[OBJ_HAZARD_CLASS]\r\nclass=2\r\n\r\n[PRPL]\r\nprpl_total=3\r\n");
  // A last line without a line end gets one when something follows it.
  put("A.INI", "[S]\r\nk=1");
  IniFile a(path("A.INI"));
  a.writeString("S", "j", "2");
  EXPECT_EQ(get("A.INI"), "[S]\r\nk=1\r\nj=2\r\n");
  put("B.INI", "[S]\r\nk=1");
  IniFile b(path("B.INI"));
  b.writeString("S", "k", "3");
  // A last line changed in place stays without a line end, since nothing follows it.
  EXPECT_EQ(get("B.INI"), "[S]\r\nk=3");
}

TEST_F(Ini, SeveralKeysGoInOneWriteAsOneByOne) {
  put("A.INI", "[ERRORS]\r\nposition=7\r\n\r\n[OTHER]\r\nx=1\r\n");
  put("B.INI", "[ERRORS]\r\nposition=7\r\n\r\n[OTHER]\r\nx=1\r\n");
  IniFile a(path("A.INI"));
  // One existing key is replaced where it stands and two new ones follow it, ahead of the blank
  // line that separates the next section.
  a.writeStrings("ERRORS", {{"position", "12"}, {"lastsave", "27.12.2026 10:00:00"}, {"NEW", "1"}});
  IniFile b(path("B.INI"));
  b.writeString("ERRORS", "position", "12");
  b.writeString("ERRORS", "lastsave", "27.12.2026 10:00:00");
  b.writeString("ERRORS", "NEW", "1");
  EXPECT_EQ(get("A.INI"), get("B.INI"));
  EXPECT_EQ(get("A.INI"), "[ERRORS]\r\nposition=12\r\nlastsave=27.12.2026 10:00:00\r\nNEW=1\r\n\r\n[OTHER]\r\nx=1\r\n");
  IniFile c(path("C.INI"));
  c.writeStrings("S", {{"a", "1"}, {"b", "2"}});
  EXPECT_EQ(get("C.INI"), "[S]\r\na=1\r\nb=2\r\n");
}

TEST_F(Ini, FilesAreCp1251AndUtf8WithBomStaysUtf8) {
  // "Україна" in cp1251.
  put("CP.INI", "[A]\r\nname=\xD3\xEA\xF0\xE0\xBF\xED\xE0\r\n");
  IniFile cp(path("CP.INI"));
  EXPECT_EQ(cp.readString("A", "name", ""), "Україна");
  cp.writeString("A", "city", "Київ");
  EXPECT_EQ(get("CP.INI"), "[A]\r\nname=\xD3\xEA\xF0\xE0\xBF\xED\xE0\r\ncity=\xCA\xE8\xBF\xE2\r\n");

  put("U.INI", "\xEF\xBB\xBF[А]\r\nназва=Україна\r\n");
  IniFile u(path("U.INI"));
  // The header and key are Cyrillic, so this also checks that case is ignored beyond Latin
  // letters.
  EXPECT_EQ(u.readString("а", "НАЗВА", ""), "Україна");
  // cp1251 has no such characters; the key can be written only because the byte-order mark made
  // this a UTF-8 file.
  u.writeString("А", "日本", "ok");
  EXPECT_EQ(get("U.INI"), "\xEF\xBB\xBF[А]\r\nназва=Україна\r\n日本=ok\r\n");
}

TEST_F(Ini, TextThatCp1251CannotHoldIsRefusedAndNothingIsWritten) {
  put("CP.INI", "[A]\r\nk=1\r\n");
  IniFile ini(path("CP.INI"));
  EXPECT_THROW(ini.writeString("A", "k", "日本"), rt::ini::Error);
  EXPECT_EQ(get("CP.INI"), "[A]\r\nk=1\r\n");
  // The refused value must not linger in the object either.
  EXPECT_EQ(ini.readString("A", "k", ""), "1");
}

TEST_F(Ini, TypedValues) {
  put("T.INI",
      "[S]\r\nhex=0x10\r\ndollar=$10\r\nbad=abc\r\nword=true\r\nfloat=3,25\r\npoint=3.25\r\nneg=-7\r\n"
      "when=01.03.2025 14:05:09\r\n");
  IniFile ini(path("T.INI"));
  EXPECT_EQ(ini.readInteger("S", "hex", 0), 16);
  EXPECT_EQ(ini.readInteger("S", "dollar", 0), 16);
  EXPECT_EQ(ini.readInteger("S", "neg", 0), -7);
  EXPECT_EQ(ini.readInteger("S", "bad", 5), 5);
  // -7 is not 0, hence true.
  EXPECT_TRUE(ini.readBool("S", "neg", false));
  EXPECT_FALSE(ini.readBool("S", "word", false));  // not an integer: the default
  EXPECT_TRUE(ini.readBool("S", "word", true));
  EXPECT_DOUBLE_EQ(ini.readFloat("S", "float", 0), 3.25);
  // The default 9 differs from 3.25, so a value parsed by mistake would be noticed.
  EXPECT_DOUBLE_EQ(ini.readFloat("S", "point", 9), 9);  // only the system's separator
  EXPECT_EQ(rt::text::dateTimeToStr(ini.readDateTime("S", "when", 0)), "01.03.2025 14:05:09");

  ini.writeBool("S", "flag", true);
  ini.writeFloat("S", "f", 0.1);
  ini.writeString("S", "e1", "line one\r\nline two");
  EXPECT_EQ(ini.readString("S", "flag", ""), "1");
  EXPECT_EQ(ini.readString("S", "f", ""), "0,1");
  // CR and LF each turn into a blank, which makes two.
  EXPECT_EQ(ini.readString("S", "e1", ""), "line one  line two");
}

TEST_F(Ini, EraseSectionAndDeleteKey) {
  put("E.INI", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\nY=3\r\nz=4\r\n[a]\r\nw=5\r\n");
  IniFile ini(path("E.INI"));
  EXPECT_EQ(ini.readSectionValues("B"),
            (std::vector<std::pair<std::string, std::string>>{{"y", "2"}, {"z", "4"}}));
  // Both y=2 and Y=3 go, otherwise the second would come to light as the key's value.
  ini.deleteKey("b", "Y");
  EXPECT_EQ(get("E.INI"), "[A]\r\nx=1\r\n\r\n[B]\r\nz=4\r\n[a]\r\nw=5\r\n");
  // [A] and [a] are one name, so both go, along with the blank line that belonged to the first.
  ini.eraseSection("A");
  EXPECT_EQ(get("E.INI"), "[B]\r\nz=4\r\n");
  EXPECT_FALSE(ini.sectionExists("a"));
  ini.deleteKey("none", "z");
  ini.eraseSection("none");
  EXPECT_EQ(get("E.INI"), "[B]\r\nz=4\r\n");
}

TEST_F(Ini, SeesWhatAnotherWriterWrote) {
  IniFile reader(path("KALDOR.INI"));
  EXPECT_EQ(reader.readString("FOLDERS", "Database", ""), "");
  IniFile writer(path("kaldor.ini"));
  writer.writeString("FOLDERS", "Database", "/db/one");
  EXPECT_EQ(reader.readString("FOLDERS", "Database", ""), "/db/one");
  writer.writeString("FOLDERS", "Database", "/db/two");
  // Both values have the same length, so the file size alone cannot reveal this change.
  EXPECT_EQ(reader.readString("FOLDERS", "Database", ""), "/db/two");
  // The reader writes into the file the writer created, keeping its key.
  reader.writeString("FOLDERS", "NSI", "/nsi");
  // The reader was opened as KALDOR.INI, yet its write went to the existing spelling.
  EXPECT_EQ(entries(), (std::vector<std::string>{"kaldor.ini"}));
  EXPECT_EQ(writer.readString("FOLDERS", "Database", ""), "/db/two");
}

TEST_F(Ini, AFailedWriteThrowsAndLeavesNoFile) {
  // A plain file used as a folder makes the path below it impossible to create.
  put("plain", "x");
  IniFile ini(path("plain/SUB.INI"));
  EXPECT_EQ(ini.readString("A", "k", "d"), "d");
  EXPECT_THROW(ini.writeString("A", "k", "v"), rt::ini::Error);
  IniFile noFolder(path("missing/SUB.INI"));
  EXPECT_THROW(noFolder.writeString("A", "k", "v"), rt::ini::Error);
  // A folder in place of the file is not read and not replaced.
  fs::create_directory(path("DIR.INI"));
  IniFile dirIni(path("DIR.INI"));
  EXPECT_EQ(dirIni.readString("A", "k", "d"), "d");
  EXPECT_THROW(dirIni.writeString("A", "k", "v"), rt::ini::Error);
  EXPECT_TRUE(fs::is_directory(path("DIR.INI")));
  EXPECT_EQ(entries(), (std::vector<std::string>{"DIR.INI", "plain"}));
}

TEST_F(Ini, PlatformNamesForwardToTheSameFile) {
  rt::ini::TIniFile ini(path("R.INI"));
  ini.WriteInteger("HAZARD_CLASS", "Usual0", 3001);
  EXPECT_EQ(ini.ReadInteger("hazard_class", "USUAL0", 0), 3001);
  EXPECT_TRUE(ini.SectionExists("HAZARD_CLASS"));
  ini.EraseSection("HAZARD_CLASS");
  EXPECT_FALSE(ini.ValueExists("HAZARD_CLASS", "Usual0"));
}

TEST_F(Ini, OddBytesSurviveAWrite) {
  // Old Mac line ends, a NUL, the byte cp1251 leaves undefined, a lone CR.
  static const char kOdd[] = "[A]\rk=1\r\x98\x00z\n\r\n[B]\r\n";
  // The text holds a NUL, so its length is passed; the 1 taken off is the terminator.
  const std::string odd(kOdd, sizeof kOdd - 1);
  put("O.INI", odd);
  IniFile ini(path("O.INI"));
  EXPECT_EQ(ini.readString("A", "k", ""), "1");
  ini.writeString("B", "n", "2");
  EXPECT_EQ(get("O.INI"), odd + "n=2\r");
  ini.writeString("A", "k", "3");
  std::string changed = odd + "n=2\r";
  // Offset 6 is the value: "[A]", CR and "k=" fill offsets 0 to 5.
  changed[6] = '3';
  EXPECT_EQ(get("O.INI"), changed);
}
