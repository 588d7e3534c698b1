#include <gtest/gtest.h>

#include "common/storedtext.h"
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/tables/table.h"
#include "runtime/text/codepage.h"

using common::DecodeStoredText;
using common::EncodeStoredText;
using rt::text::CodePage;

TEST(StoredText, EachCharacterAndItsStoredForm) {
  const std::pair<const char*, const char*> pairs[] = {
      {"ї", "#"}, {"Ї", "°"}, {"є", "ї"}, {"Є", "Ї"}, {"І", "Ў"},
      {"і", "ў"}, {"’", "$92"}, {"`", "$91"}, {"'", "$27"},
  };
  for (const auto& [shown, stored] : pairs) {
    EXPECT_EQ(EncodeStoredText(shown), stored) << shown;
    EXPECT_EQ(DecodeStoredText(stored), shown) << stored;
  }
  EXPECT_EQ(EncodeStoredText("Україна"), "Укра#на");
  EXPECT_EQ(EncodeStoredText("Новий об'єкт"), "Новий об$27їкт");
  EXPECT_EQ(DecodeStoredText(" Укра#на, "), " Україна, ");
}

TEST(StoredText, TheOrderOfTheSteps) {
  // A stored ї becomes є before "#" becomes ї.
  EXPECT_EQ(DecodeStoredText("ї#"), "єї");
  EXPECT_EQ(DecodeStoredText("Ї°"), "ЄЇ");
  // ї becomes "#" before є becomes ї.
  EXPECT_EQ(EncodeStoredText("їє"), "#ї");
  EXPECT_EQ(EncodeStoredText("ЇЄ"), "°Ї");
  // Every occurrence, not only the first.
  EXPECT_EQ(DecodeStoredText("##$27$27"), "її''");
}

TEST(StoredText, RoundTrip) {
  const std::string text = "ї Ї є Є І і ’ ` ' — Їжак, Євген, Іван, ґанок, «лапки», №5";
  EXPECT_EQ(DecodeStoredText(EncodeStoredText(text)), text);
  // Text that held the stored characters themselves does not survive.
  EXPECT_EQ(DecodeStoredText(EncodeStoredText("#1")), "ї1");
  EXPECT_EQ(DecodeStoredText(EncodeStoredText("25°C")), "25ЇC");
  EXPECT_EQ(DecodeStoredText(EncodeStoredText("$27")), "'");
  EXPECT_EQ(DecodeStoredText(EncodeStoredText("Ўў")), "Іі");
  // Steps are case-sensitive; other text passes unchanged.
  EXPECT_EQ(DecodeStoredText("$9a $2 ABC"), "$9a $2 ABC");
  EXPECT_EQ(EncodeStoredText(""), "");
}

TEST(StoredText, AgreesWithTheBytesOfCp866Tables) {
  // The Paradox tables are cp866, which has no І і: the stored form holds
  // every Ukrainian letter but Ґ ґ in bytes cp866 has.
  const std::string letters = "АаБбВвГгДдЕеЄєЖжЗзИиІіЇїЙйКкЛлМмНнОоПпРрСсТтУуФфХхЦцЧчШшЩщЬьЮюЯя’'`";
  std::size_t bad = 99;
  const std::string bytes = rt::text::fromUtf8(EncodeStoredText(letters), CodePage::CP866, &bad);
  EXPECT_EQ(bad, 0u);
  EXPECT_EQ(DecodeStoredText(rt::text::toUtf8(bytes, CodePage::CP866)), letters);
  // "Україна" as a cp866 table holds it: У к р а # н а.
  EXPECT_EQ(DecodeStoredText(rt::text::toUtf8("\x93\xAA\xE0\xA0\x23\xAD\xA0", CodePage::CP866)), "Україна");
  // Stored ї (0xF5), Ў (0xF6), ў (0xF7), ° (0xF8): є, І, і, Ї.
  EXPECT_EQ(DecodeStoredText(rt::text::toUtf8("\xF5\xF6\xF7\xF8", CodePage::CP866)), "єІіЇ");
  EXPECT_EQ(rt::text::fromUtf8(EncodeStoredText("єІіЇ"), CodePage::CP866), "\xF5\xF6\xF7\xF8");
}

TEST(StoredText, AgreesWithACp866TableTheEngineWritesAndReads) {
  char tmpl[] = "/tmp/storedtext_XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  const std::string path = dir + "/NAMES.DB";
  const std::string text = "Їжак у Києві, м’ята й об'єкт";
  rt::tables::Table::create(path, {{"NAME", rt::tables::FieldType::String, 60, 0}}, {CodePage::CP866});
  rt::tables::Table::open(path, rt::tables::OpenMode::ReadWrite)->append({rt::tables::Value::string(EncodeStoredText(text))});
  std::ifstream in(path, std::ios::binary);
  std::stringstream file;
  file << in.rdbuf();
  // The bytes in the file: ° ж а к   у   К и ї в ў ,   м $ 9 2 я т а   й   о б $ 2 7 ї к т
  EXPECT_NE(file.str().find("\xF8\xA6\xA0\xAA \xE3 \x8A\xA8\xF5\xA2\xF7, \xAC$92\xEF\xE2\xA0 \xA9 \xAE\xA1$27\xF5\xAA\xE2"),
            std::string::npos);
  const auto rows = rt::tables::Table::open(path)->read(0);
  EXPECT_EQ(DecodeStoredText(rows[0].asString()), text);
  std::filesystem::remove_all(dir);
}
