/*
 * Checks the conversion between single-byte code pages and UTF-8 from several sides. A table of
 * known letters pins individual bytes in both directions, and loops over all 256 bytes show that
 * each page converts back without loss. The remaining tests cover characters a page lacks, the
 * lookup of pages by name or number, and the best-fit conversion. Counters passed to the
 * converters start at a wrong value in several tests, so a count of zero has to be written by the
 * call.
 */
#include <gtest/gtest.h>

#include "runtime/text/codepage.h"

using namespace rt::text;

namespace {

struct Known {
  CodePage cp;
  unsigned char byte;
  // The character expected for the byte under that page; the test also converts it back to the
  // byte.
  char32_t cp_point;
};

// Letters the system stores, checked against the published code charts.
const Known kKnown[] = {
    {CodePage::CP1251, 0xBF, U'ї'}, {CodePage::CP1251, 0xAF, U'Ї'}, {CodePage::CP1251, 0xBA, U'є'},
    {CodePage::CP1251, 0xAA, U'Є'}, {CodePage::CP1251, 0xB2, U'І'}, {CodePage::CP1251, 0xB3, U'і'},
    {CodePage::CP1251, 0xA1, U'Ў'}, {CodePage::CP1251, 0xA2, U'ў'}, {CodePage::CP1251, 0xB0, U'°'},
    {CodePage::CP1251, 0x92, U'’'}, {CodePage::CP1251, 0xA5, U'Ґ'}, {CodePage::CP1251, 0xB4, U'ґ'},
    {CodePage::CP1251, 0xC0, U'А'}, {CodePage::CP1251, 0xFF, U'я'}, {CodePage::CP1251, 0xA8, U'Ё'},
    {CodePage::CP1251, 0xB9, U'№'}, {CodePage::CP1251, 0x88, U'€'},
    {CodePage::CP866, 0x80, U'А'},  {CodePage::CP866, 0xAF, U'п'},  {CodePage::CP866, 0xE0, U'р'},
    {CodePage::CP866, 0xEF, U'я'},  {CodePage::CP866, 0xF0, U'Ё'},  {CodePage::CP866, 0xF2, U'Є'},
    {CodePage::CP866, 0xF3, U'є'},  {CodePage::CP866, 0xF4, U'Ї'},  {CodePage::CP866, 0xF5, U'ї'},
    {CodePage::CP866, 0xF6, U'Ў'},  {CodePage::CP866, 0xF7, U'ў'},  {CodePage::CP866, 0xF8, U'°'},
    {CodePage::CP866, 0xFC, U'№'},  {CodePage::CP866, 0xB3, U'│'},  {CodePage::CP866, 0xFF, U'\u00A0'},
    {CodePage::CP1252, 0x80, U'€'}, {CodePage::CP1252, 0xE9, U'é'}, {CodePage::CP1252, 0x92, U'’'},
    {CodePage::CP1252, 0xFF, U'ÿ'},
};

}  // namespace

TEST(CodePage, KnownBytesDecodeToTheirLetters) {
  for (const auto& k : kKnown) {
    // The cast to int makes a failure print the byte as a number instead of a raw character.
    EXPECT_EQ(byteToCodePoint(k.byte, k.cp), k.cp_point) << codePageName(k.cp) << " byte " << int(k.byte);
    EXPECT_EQ(codePointToByte(k.cp_point, k.cp), k.byte) << codePageName(k.cp) << " byte " << int(k.byte);
  }
}

// The text holds every byte value, zero included, so each one needs a character of its own, even
// where a page assigns no letter.
TEST(CodePage, EveryByteSurvivesTheRoundTrip) {
  for (CodePage cp : {CodePage::CP1251, CodePage::CP866, CodePage::CP1252}) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    std::size_t bad = 99;
    const std::string utf8 = toUtf8(all, cp);
    EXPECT_TRUE(isValidUtf8(utf8));
    EXPECT_EQ(fromUtf8(utf8, cp, &bad), all) << codePageName(cp);
    EXPECT_EQ(bad, 0u);
  }
}

// Compares each pair once, 32640 per page. ASSERT ends the test at the first clash, so one wrong
// entry does not flood the output.
TEST(CodePage, DistinctBytesGiveDistinctCharacters) {
  for (CodePage cp : {CodePage::CP1251, CodePage::CP866, CodePage::CP1252}) {
    for (int a = 0; a < 256; ++a)
      for (int b = a + 1; b < 256; ++b)
        ASSERT_NE(byteToCodePoint(static_cast<unsigned char>(a), cp), byteToCodePoint(static_cast<unsigned char>(b), cp));
  }
}

TEST(CodePage, UnmappableCharactersBecomeQuestionMarksAndAreCounted) {
  std::size_t bad = 0;
  EXPECT_EQ(fromUtf8("Київ € ✓", CodePage::CP866, &bad), "\x8A\xA8\xF5\xA2 ? ?");
  EXPECT_EQ(bad, 2u);
  // Five letters give five marks, though each takes two bytes in UTF-8: the count is in
  // characters. The counter still holds 2 from the call before, so expecting 5 also shows that it
  // is set, not added to.
  EXPECT_EQ(fromUtf8("Ґанок", CodePage::CP1252, &bad), "?????");
  EXPECT_EQ(bad, 5u);
  // A broken UTF-8 sequence counts as unmappable too.
  EXPECT_EQ(fromUtf8("a\xC3", CodePage::CP1251, &bad), "a?");
  // The lone lead byte is the single bad item, and the count falls from 5 to 1.
  EXPECT_EQ(bad, 1u);
}

TEST(CodePage, UkrainianTextBothWays) {
  const std::string text = "Підприємство «Ґрунт» №5, їжак, Єва, м’ята";
  for (CodePage cp : {CodePage::CP1251}) {
    std::size_t bad = 9;
    // cp1251 has a byte for every character of this text, so it must come back unchanged with
    // nothing counted.
    EXPECT_EQ(toUtf8(fromUtf8(text, cp, &bad), cp), text);
    EXPECT_EQ(bad, 0u);
  }
  // cp866 has no Ґ, і, guillemets nor the right quotation mark.
  std::size_t bad = 0;
  fromUtf8(text, CodePage::CP866, &bad);
  // One і, one Ґ, two guillemets and one ’ make five; є, ї, Є and № have cp866 bytes in the table
  // above.
  EXPECT_EQ(bad, 5u);
}

TEST(CodePage, Names) {
  EXPECT_EQ(codePageFromName("CP866"), CodePage::CP866);
  EXPECT_EQ(codePageFromName("windows-1251"), CodePage::CP1251);
  // An unknown name gives an empty result, not a default page.
  EXPECT_FALSE(codePageFromName("koi8-u").has_value());
  EXPECT_EQ(codePageFromNumber(1252), CodePage::CP1252);
}

TEST(CodePage, BestFitStandsInForTypographyAndGhe) {
  struct Case {
    CodePage cp;
    const char* text;
    const char* bytes;
    std::size_t bad;
  };
  const Case cases[] = {
      // cp866 has no guillemets, curly quotes, dashes, ellipsis, Ґ ґ.
      {CodePage::CP866, "«Ґанок» — „так“…", "\"\x83\xA0\xAD\xAE\xAA\" - \"\xE2\xA0\xAA\"...", 0},
      // Letters without a stand-in stay refused: і is not in cp866.
      {CodePage::CP866, "ліс", "\xAB?\xE1", 1},
      // cp1251 holds all of these itself: nothing is replaced.
      {CodePage::CP1251, "«Ґ» — …", "\xAB\xA5\xBB \x97 \x85", 0},
      {CodePage::CP1252, "Ω", "?", 1},
  };
  for (const auto& c : cases) {
    std::size_t bad = 99;
    EXPECT_EQ(fromUtf8BestFit(c.text, c.cp, &bad), c.bytes) << c.text;
    EXPECT_EQ(bad, c.bad) << c.text;
  }
}
