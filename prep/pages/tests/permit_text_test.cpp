// The parser of pasted permit conditions: paragraphs by hard line breaks,
// the code of up to three numbers and a letter, the item's text.
#include <gtest/gtest.h>

#include "prep/pages/f_memoum.h"

namespace prep {
namespace {

struct ParagraphCase {
  const char* paragraph;
  PermitTextItem item;
};

TEST(PermitText, TheCodeAndTextOfAParagraph) {
  const ParagraphCase cases[] = {
      {"2. Загальні умови", {2, 0, 0, "", " Загальні умови"}},
      {"2.1. Умови для джерел", {2, 1, 0, "", " Умови для джерел"}},
      {"10.2.3. Текст пункту. Ще речення", {10, 2, 3, "", " Текст пункту. Ще речення"}},
      {"2.1.1.а) Текст", {2, 1, 1, "а", " Текст"}},
      {"2.1.б. Текст", {2, 1, 0, "б", " Текст"}},
      {"2.1.1.а Текст", {2, 1, 1, "", "а Текст"}},
      {"2.0.1. Текст", {2, 0, 0, "0", "1. Текст"}},
      // blanks before a number are allowed
      {"  3. Текст", {3, 0, 0, "", " Текст"}},
      // a Latin letter and a parenthesis at once after the number
      {"4.1.b)Текст", {4, 1, 0, "b", "Текст"}},
      // the code alone, the code at the end of the paragraph
      {"5.", {5, 0, 0, "", ""}},
      {"5.1.а)", {5, 1, 0, "а", ""}},
      // no full stop: no code and no text
      {"Текст без номера", {0, 0, 0, "", ""}},
  };
  for (const ParagraphCase& c : cases) EXPECT_EQ(ParsePermitParagraph(c.paragraph), c.item) << c.paragraph;
}

TEST(PermitText, ACodePartThatIsNoWholeNumberOrAFourthNumberIsRefused) {
  for (const char* paragraph : {"Загальні умови. Текст", "2 .1. Текст", ". Текст", "2.1 .1. Текст", "-2. Текст",
                                "99999999999. Текст", "2.1.1.1. Текст", "2.1.1.1.а) Текст"})
    EXPECT_THROW(ParsePermitParagraph(paragraph), PermitTextError) << paragraph;
}

TEST(PermitText, ParagraphsEndAtLinesOfBlanksAndJoinTheirLines) {
  struct Case {
    const char* text;
    std::vector<std::string> paragraphs;
  };
  const Case cases[] = {
      {"1. Перший\n\n2. Другий", {"1. Перший", "2. Другий"}},
      // lines join without a separator; a CR before the line break is dropped
      {"1. Перший рядок,\r\n та другий\r\n\r\n2. Ще", {"1. Перший рядок, та другий", "2. Ще"}},
      // several empty lines and lines of blanks give no paragraphs
      {"\n \n1. А\n\n\t\n   \n2. Б\n\n\n", {"1. А", "2. Б"}},
      // lines are kept untrimmed
      {"1. А  \n  б", {"1. А    б"}},
      {"", {}},
      {" \n\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(PermitTextParagraphs(c.text), c.paragraphs) << c.text;
}

TEST(PermitText, EveryParagraphGivesOneItemInTheOrderOfTheText) {
  const std::vector<PermitTextItem> items = ParsePermitText(
      "1. Загальні умови\n\n1.1. Дотримуватися нормативів\nвикидів.\n\n1.1.1.а) щорічно;\n1.1.1.б) щокварталу.");
  EXPECT_EQ(items, (std::vector<PermitTextItem>{{1, 0, 0, "", " Загальні умови"},
                                                {1, 1, 0, "", " Дотримуватися нормативіввикидів."},
                                                {1, 1, 1, "а", " щорічно;1.1.1.б) щокварталу."}}));
  EXPECT_THROW(ParsePermitText("1. Добре\n\nпогано. Текст"), PermitTextError);
}

}  // namespace
}  // namespace prep
