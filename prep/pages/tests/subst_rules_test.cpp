// The naming, grouping and category rules of the substances page on plain
// values.
#include <gtest/gtest.h>

#include "common/storedtext.h"
#include "prep/pages/subst_rules.h"

namespace prep::subst {
namespace {

TEST(SubstanceNames, EachRuleByItsSources) {
  const std::string A = "Азоту дўоксид", G = "Оксиди азоту", N = "Оксиди азоту (309)";
  struct Case {
    int rule;
    NameSources sources;
    std::string name;
  };
  const Case cases[] = {
      {0, {A, G, N}, A},
      {1, {A, G, N}, G},
      {1, {A, "", N}, A},
      {2, {A, G, N}, N},
      {2, {A, G, ""}, G},
      {2, {A, "", ""}, A},
      {3, {A, G, N}, N},
      {3, {A, G, ""}, A},  // a substance the standards do not list
      {4, {A, "", N}, A},
      {4, {A, A, N}, A},  // the same name once
      {4, {A, G, N}, A + " / " + G},
      {5, {A, "", N}, A},
      {5, {A, A, N}, A},
      {5, {A, G, N}, G + " / " + A},
      {6, {A, G, ""}, A},
      {6, {A, G, A}, A},
      {6, {A, G, N}, A + " / " + N},
      {7, {A, "", A}, A},  // no 2-TP name, the standards name equal to the reference name
      {7, {A, G, G}, G},
      {7, {A, G, N}, G + " / " + N},
      {7, {A, "", N}, A + " / " + N},
      {4, {A, "азоту дўоксид", ""}, A + " / азоту дўоксид"},  // compared with letter case
  };
  for (const auto& c : cases) EXPECT_EQ(ComposeName(c.rule, c.sources), c.name) << "rule " << c.rule;
  EXPECT_EQ(kNameRules.size(), 8u);
  EXPECT_EQ(kNameRules[4], "ГДК / 2-ТП");
}

TEST(SubstanceNames, GroupOneHasTheFixedStandardsNameAndABadRuleTheDefault) {
  const std::string fixed =
      common::EncodeStoredText("Речовини у вигляді суспендованих твердих частинок, недиференційованих за складом");
  EXPECT_EQ(StandardsName(1, "Пил деревний"), fixed);
  EXPECT_EQ(StandardsName(1, ""), fixed);
  EXPECT_EQ(StandardsName(2, "Пил деревний"), "Пил деревний");
  EXPECT_EQ(StandardsName(0, ""), "");
  EXPECT_EQ(ComposeName(2, {"Сажа", "Сажа 2-ТП", StandardsName(1, "Сажа за 309")}), fixed);

  EXPECT_EQ(NameRuleOr(7, 1), 7);
  EXPECT_EQ(NameRuleOr(0, 3), 0);
  EXPECT_EQ(NameRuleOr(8, 1), 1);
  EXPECT_EQ(NameRuleOr(-1, 3), 3);
}

TEST(StandardsGroups, NamesBothWays) {
  EXPECT_EQ(StandardsGroupText(1), "Cуспендовані тверді частинки недиференційовані за складом");
  EXPECT_EQ(StandardsGroupText(4), "Пароподібні  та газоподібні неорганічні сполуки");
  EXPECT_EQ(StandardsGroupText(5), "Органічні сполуки");
  EXPECT_EQ(StandardsGroupText(0), "");
  EXPECT_EQ(StandardsGroupText(6), "");
  EXPECT_EQ(StandardsGroupText(std::nullopt), "");
  for (int g = 1; g <= 5; ++g) EXPECT_EQ(StandardsGroupOf(StandardsGroupText(g)), g);
  // Group 1 begins with a Latin C: the Cyrillic С or a small letter names
  // no group.
  EXPECT_EQ(StandardsGroupOf("Суспендовані тверді частинки недиференційовані за складом"), std::nullopt);
  EXPECT_EQ(StandardsGroupOf("cуспендовані тверді частинки недиференційовані за складом"), std::nullopt);
  EXPECT_EQ(StandardsGroupOf("Пароподібні та газоподібні неорганічні сполуки"), std::nullopt);  // one blank
  EXPECT_EQ(StandardsGroupOf(""), std::nullopt);
}

TEST(Categories, ByTheHazardClassBounds) {
  Bounds usual{}, hazard{};
  usual[0] = 100;
  usual[1] = 200;
  usual[10] = 150;  // excluded from the most common
  hazard[6] = 120;  // included in the hazardous
  struct Case {
    std::optional<double> code;
    const char* category;
  };
  const Case cases[] = {{150, "O"}, {120, "D"}, {199, "C"}, {200, "C"}, {201, "O"}, {100, "C"},
                        {99, "O"},  {std::nullopt, "O"}};
  for (const auto& c : cases) EXPECT_EQ(CategoryOf(c.code, usual, hazard), c.category) << c.code.value_or(-1);

  // An include code alone; a hazardous range over a most-common one; an H
  // include code over a U include code.
  Bounds u{}, h{};
  u[14] = 301;
  EXPECT_EQ(CategoryOf(301, u, h), "C");
  EXPECT_EQ(CategoryOf(330, u, h), "O");
  h[26] = 300;
  h[27] = 400;
  EXPECT_EQ(CategoryOf(330, u, h), "D");
  EXPECT_EQ(CategoryOf(301, u, h), "C");  // U include wins over the H range
  h[25] = 330;                            // an H exclude code
  u[28] = 330;
  u[29] = 330;
  EXPECT_EQ(CategoryOf(330, u, h), "C");
  h[19] = 301;
  EXPECT_EQ(CategoryOf(301, u, h), "D");
  // With the default bounds only the code 0 falls into their ranges.
  EXPECT_EQ(CategoryOf(0, Bounds{}, Bounds{}), "D");
  EXPECT_EQ(CategoryOf(4001, Bounds{}, Bounds{}), "O");
}

TEST(Categories, ShownAndEntered) {
  EXPECT_EQ(CategoryText("C"), "П");
  EXPECT_EQ(CategoryText("D"), "Н");
  EXPECT_EQ(CategoryText("O"), "І");
  EXPECT_EQ(CategoryText("П"), "");
  EXPECT_EQ(CategoryText(""), "");
  struct Case {
    const char* text;
    std::optional<std::string> stored;
  };
  const Case cases[] = {{"П", "C"},         {"Найбільш поширені", "C"}, {"Н", "D"},    {"Небезпечні", "D"},
                        {"І", "O"},         {"Інші", "O"},              {"", ""},      {"X", std::nullopt},
                        {"C", std::nullopt}, {"небезпечні", std::nullopt}, {"I", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(CategoryOfText(c.text), c.stored) << c.text;
  EXPECT_EQ(kCategoryNames, (std::vector<std::string>{"Найбільш поширені", "Небезпечні", "Інші"}));
}

TEST(Groups3000, WhichGroupsTheRulesTouch) {
  for (double g : {3000.0, 3001.0, 3002.0, 3003.0, 3004.0}) EXPECT_TRUE(IsGroup3000(g)) << g;
  for (double g : {2999.0, 3005.0, 3000.5, 0.0}) EXPECT_FALSE(IsGroup3000(g)) << g;
  for (double g : {3000.0, 3001.0, 3002.0}) EXPECT_TRUE(TakesNoHazardClass(g)) << g;
  for (double g : {3003.0, 3004.0, 4001.0}) EXPECT_FALSE(TakesNoHazardClass(g)) << g;
  EXPECT_FALSE(TakesNoHazardClass(std::nullopt));
}

TEST(ExclusionMarks, ProposalsTakeOnlyTheFourOutputTables) {
  EXPECT_EQ(ProposalMarks("6.2 6.3 6.4 6.5 6.6 8.1 9.1 9.2 12.1 13.1 13.2"), " 8.1 9.1 9.2 12.1");
  EXPECT_EQ(ProposalMarks("6.2 8.1"), " 8.1");
  EXPECT_EQ(ProposalMarks("12.1 9.2"), " 9.2 12.1");  // in the fixed order
  EXPECT_EQ(ProposalMarks("6.2 6.3"), "");
  EXPECT_EQ(ProposalMarks(""), "");
}

}  // namespace
}  // namespace prep::subst
