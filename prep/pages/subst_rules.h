// The rules by which the substances page fills a substance row: the eight
// name rules, the standards groups with the group-1 limit, the category
// letters from the hazard-class bounds, and the 2-TP groups 3000 to 3004.
// Plain functions on values; the page reads the values from its queries.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace prep::subst {

// --- names

// The labels of the name rules, by index (the items of both rule lists).
extern const std::vector<std::string> kNameRules;
inline constexpr int kDefaultNameRule = 1;      // NAME_SUBST (REPORT.INI Subst/names)
inline constexpr int kDefaultNameNormRule = 3;  // NAME_SUBST_GR (Subst/names_norm)
// A rule index as read from the settings; one outside 0..7 gives the default.
int NameRuleOr(int rule, int defaultRule);

// The three sources of a name, in the stored text form.
struct NameSources {
  std::string reference;  // PDK.DBF NAME_UKR
  std::string twoTp;      // OBLIK.DBF NAME_UKR of the substance's 2-TP group
  std::string standards;  // PDKN.DBF NAME, or the group-1 text for group 1
};
// The name by a rule 0..7 (see kNameRules); texts compared exactly.
std::string ComposeName(int rule, const NameSources& sources);
// The standards name of a row: the group-1 text (stored form) for standards
// group 1, else the reference's standards name.
std::string StandardsName(int standardsGroup, const std::string& referenceName);

// --- standards groups

// The names of the standards groups 1..5 (index 0 is group 1).
extern const std::vector<std::string> kStandardsGroups;
// The group-1 limit: not more than 500 g/h, 150 mg/m3.
inline constexpr double kGroup1Rashod1 = 0, kGroup1Rashod2 = 500, kGroup1Gdv = 150;
// The group's name; empty for anything but 1 to 5.
std::string StandardsGroupText(std::optional<int> group);
// The group a name stands for; nullopt for a text that names no group.
std::optional<int> StandardsGroupOf(std::string_view text);

// --- categories

// The stored letters: "C" most common, "D" hazardous, "O" other (Latin).
// The hazard-class bounds of the settings (TData.Usual, TData.Hazard).
using Bounds = std::array<int, 30>;
// The category of a 2-TP group code (nullopt: empty field).
std::string CategoryOf(std::optional<double> code, const Bounds& usual, const Bounds& hazard);
// The names offered for entry, in list order.
extern const std::vector<std::string> kCategoryNames;
// "C" "D" "O" shown as "П" "Н" "І"; anything else as the empty text.
std::string CategoryText(std::string_view stored);
// The stored letter an entered text gives: "" for an empty text, nullopt for
// a text that is neither a shown letter nor a name (the field stays).
std::optional<std::string> CategoryOfText(std::string_view text);

// --- the 3000 groups

// 3000, 3001, 3002, 3003 or 3004.
bool IsGroup3000(double group);
// 3000, 3001 or 3002: the seeding and the pick give these no hazard class.
bool TakesNoHazardClass(std::optional<double> group);

// --- exclusion marks

// The marks a proposal row takes from the exclusion list's text: of the
// numbers 8.1, 9.1, 9.2 and 12.1, in this order, each that the text holds,
// preceded by one blank (" 8.1 9.1"); only these tables leave out proposals.
std::string ProposalMarks(std::string_view listText);

}  // namespace prep::subst
