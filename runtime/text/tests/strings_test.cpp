/*
 * Checks the UTF-8 text helpers: changing case, comparing and searching without case, trimming,
 * replacing, splitting and counting characters. The inputs mix Ukrainian, Russian and Latin
 * letters with bytes that are not valid UTF-8, which have to come through unchanged. The last test
 * sweeps a range of code points to show that a change of case keeps the byte length and can be
 * undone.
 */
#include <gtest/gtest.h>

#include "runtime/text/codepage.h"
#include "runtime/text/strings.h"

using namespace rt::text;

TEST(Strings, CaseOfUkrainianRussianAndLatinLetters) {
  // Letters at the same place in both strings are partners, so one pair of strings checks both
  // directions.
  const std::string upper = "АБВГҐДЕЄЁЖЗИІЇЙКЛМНОПРСТУЎФХЦЧШЩЪЫЬЭЮЯ ABCXYZ ÀÉÖÞ Ÿ";
  const std::string lower = "абвгґдеєёжзиіїйклмнопрстуўфхцчшщъыьэюя abcxyz àéöþ ÿ";
  EXPECT_EQ(toUpper(lower), upper);
  EXPECT_EQ(toLower(upper), lower);
  // Signs, digits and other scripts stay as they are.
  EXPECT_EQ(toUpper("№1 × ÷ ß ’ € ω"), "№1 × ÷ ß ’ € ω");
}

TEST(Strings, CaseKeepsBrokenBytes) {
  // FF cannot occur in UTF-8, D0 lacks its second byte, and E2 82 is a three-byte character cut
  // short. The letters between them still change case.
  const std::string broken = "a\xFF\xD0z\xE2\x82";
  EXPECT_EQ(toUpper(broken), "A\xFF\xD0Z\xE2\x82");
  EXPECT_EQ(toLower("\xEF\xBF\xBDQ"), "\xEF\xBF\xBDq");
}

TEST(Strings, CompareWithoutCase) {
  EXPECT_TRUE(equalsNoCase("DOZVIL\\UmDozV.db", "dozvil\\umdozv.DB"));
  EXPECT_TRUE(equalsNoCase("Ґрунт Їжак Єва Ірпінь", "ґРУНТ їЖАК єВА іРПІНЬ"));
  EXPECT_FALSE(equalsNoCase("І", "Ї"));
  EXPECT_FALSE(equalsNoCase("abc", "abcd"));
  // The result is exactly -1, 0 or 1, and a text sorts after its own prefix.
  EXPECT_EQ(compareNoCase("abc", "ABD"), -1);
  EXPECT_EQ(compareNoCase("Б", "а"), 1);
  EXPECT_EQ(compareNoCase("abc", "AB"), 1);
  EXPECT_EQ(compareNoCase("", ""), 0);
  // A broken byte equals only itself.
  EXPECT_FALSE(equalsNoCase("\xFF", "\xFE"));
  EXPECT_TRUE(equalsNoCase("\xFF", "\xFF"));
}

TEST(Strings, FindWithoutCase) {
  EXPECT_EQ(findNoCase("Таблиця 4.1", "ТАБЛ"), 0u);
  EXPECT_EQ(findNoCase("x НЕСУМІСНА ПОМИЛКА", "несумісна"), 2u);
  EXPECT_EQ(findNoCase("abc", "d"), std::string::npos);
  // An empty search text is found at the start.
  EXPECT_EQ(findNoCase("abc", ""), 0u);
  EXPECT_TRUE(startsWithNoCase("Section", "SECT"));
  EXPECT_FALSE(startsWithNoCase("Se", "SECT"));
}

TEST(Strings, TrimRemovesBlanksAndControls) {
  EXPECT_EQ(trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(trimLeft("  a "), "a ");
  EXPECT_EQ(trimRight("  a \n"), "  a");
  EXPECT_EQ(trim("   "), "");
  // A no-break space is not a blank.
  EXPECT_EQ(trim("\u00A0x\u00A0"), "\u00A0x\u00A0");
}

TEST(Strings, ReplaceAllNoCaseFindsEveryLetterCase) {
  // The search text ends in a blank, so the last sa.SUBST_GR does not match and stays as it is.
  EXPECT_EQ(replaceAllNoCase("sa.SUBST , SA.subst ,sa.SUBST_GR", "sa.SUBST ", "sa.SUBST_GR "),
            "sa.SUBST_GR , sa.SUBST_GR ,sa.SUBST_GR");
  // Cyrillic letters too, and the replacement is never searched again.
  EXPECT_EQ(replaceAllNoCase("Рік рік РІК", "рік", "рік рік"), "рік рік рік рік рік рік");
  EXPECT_EQ(replaceAllNoCase("abc", "", "x"), "abc");
  EXPECT_EQ(replaceAllNoCase("abc", "d", "x"), "abc");
}

TEST(Strings, ReplaceAllDoesNotRescan) {
  // Searching goes on after the inserted text; otherwise this call would find new letters without
  // end.
  EXPECT_EQ(replaceAll("aaa", "a", "aa"), "aaaaaa");
  EXPECT_EQ(replaceAll("abcabc", "bc", ""), "aa");
  EXPECT_EQ(replaceAll("abc", "", "x"), "abc");
  EXPECT_EQ(replaceAll("PDK_BASE_FILE pdk_base_file", "PDK_BASE_FILE", "\"/r/PDK.DBF\""),
            "\"/r/PDK.DBF\" pdk_base_file");
  std::string s = "x.x.x";
  // The result is the number of replacements made.
  EXPECT_EQ(replaceAllInPlace(s, ".", ","), 2u);
  EXPECT_EQ(s, "x,x,x");
}

TEST(Strings, SplitKeepsEmptyParts) {
  // Two separators make three parts, even when the last is empty, and an empty text is one empty
  // part.
  EXPECT_EQ(split("ISTOCHN;CODE_PUS;", ';'), (std::vector<std::string>{"ISTOCHN", "CODE_PUS", ""}));
  EXPECT_EQ(split("", ';'), (std::vector<std::string>{""}));
}

TEST(Strings, WordsBetweenBlanks) {
  // Unlike split, a run of blanks counts as one break, and blanks at the ends add no empty words.
  EXPECT_EQ(words("  POTEN integer  link -> set 13 "),
            (std::vector<std::string>{"POTEN", "integer", "link", "->", "set", "13"}));
  EXPECT_EQ(words("   "), std::vector<std::string>{});
}

TEST(Strings, CharacterCounts) {
  EXPECT_EQ(utf8Length("Україна"), 7u);
  // A broken byte counts as one character.
  EXPECT_EQ(utf8Length("a\xFF"), 2u);
  EXPECT_EQ(utf8Left("Україна", 3), "Укр");
  EXPECT_EQ(utf8Left("ab", 5), "ab");
}

TEST(Strings, CaseKeepsByteLengthsAndPairsUp) {
  for (char32_t c = 0; c < 0x2000; ++c) {
    // Surrogates are not characters and have no UTF-8 form.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string a;
    std::string u;
    std::string l;
    appendUtf8(a, c);
    appendUtf8(u, toUpper(c));
    appendUtf8(l, toLower(c));
    ASSERT_EQ(a.size(), u.size()) << int(c);
    ASSERT_EQ(a.size(), l.size()) << int(c);
    // Only letters that change are checked. Going back must give the same letter, so two letters
    // cannot share one capital.
    if (toUpper(c) != c) {
      EXPECT_EQ(toLower(toUpper(c)), c) << int(c);
    }
    if (toLower(c) != c) {
      EXPECT_EQ(toUpper(toLower(c)), c) << int(c);
    }
  }
}
