/*
 * Works out the texts and letters of a substance row from values passed in, without keeping state
 * between calls. The constant lists are more than labels: a position in them serves as the rule
 * number, the group number less one, or the link between a category's letter and its name, so
 * their order must not change alone. Input that fits nothing is answered with a default, an empty
 * text, nullopt or the category "O".
 */
#include "prep/pages/subst_rules.h"

#include <algorithm>

#include "common/storedtext.h"

namespace prep::subst {

// The index is the case number in ComposeName. A comma stands for falling back to the next source,
// a slash for joining two: index 2 tries standards, then twoTp, then reference.
const std::vector<std::string> kNameRules = {"ГДК",        "2-ТП, ГДК",  "309, 2-ТП, ГДК", "309, ГДК",
                                             "ГДК / 2-ТП", "2-ТП / ГДК", "ГДК / 309",      "2-ТП / 309"};

int NameRuleOr(int rule, int defaultRule) {
  return rule >= 0 && rule < static_cast<int>(kNameRules.size()) ? rule : defaultRule;
}

namespace {

// Returns a reference to one of its arguments, so they must outlive its use; ComposeName passes
// members of s and copies the result.
const std::string& orElse(const std::string& a, const std::string& b) { return a.empty() ? b : a; }

// first, or first + " / " + second when second is not empty and differs.
std::string joined(const std::string& first, const std::string& second) {
  return second.empty() || second == first ? first : first + " / " + second;
}

}  // namespace

// With reference "A", twoTp empty and standards "B", rule 1 gives "A", rule 3 "B", rule 4 "A" and
// rule 6 "A / B".
std::string ComposeName(int rule, const NameSources& s) {
  switch (rule) {
    case 0: return s.reference;
    case 1: return orElse(s.twoTp, s.reference);
    case 2: return orElse(s.standards, orElse(s.twoTp, s.reference));
    case 3: return orElse(s.standards, s.reference);
    case 4: return joined(s.reference, s.twoTp);
    // Written out because here the part that may be missing comes first: joined would turn an
    // empty twoTp and "A" into " / A".
    case 5: return s.twoTp.empty() || s.twoTp == s.reference ? s.reference : s.twoTp + " / " + s.reference;
    case 6: return joined(s.reference, s.standards);
    case 7: return joined(orElse(s.twoTp, s.reference), s.standards);
    default: return {};
  }
}

std::string StandardsName(int standardsGroup, const std::string& referenceName) {
  static const std::string group1 =
      common::EncodeStoredText("Речовини у вигляді суспендованих твердих частинок, недиференційованих за складом");
  return standardsGroup == 1 ? group1 : referenceName;
}

// StandardsGroupOf compares these texts byte for byte, so the Latin letter and the odd blanks
// belong to the key; tidying one would make a text saved in the old spelling unknown.
const std::vector<std::string> kStandardsGroups = {
    "Cуспендовані тверді частинки недиференційовані за складом",  // a Latin C
    "Суспендовані тверді частинки ( мікрочастинки та волокна)",
    "Канцерогенні речовини",
    "Пароподібні  та газоподібні неорганічні сполуки",
    "Органічні сполуки",
};

std::string StandardsGroupText(std::optional<int> group) {
  if (!group || *group < 1 || *group > static_cast<int>(kStandardsGroups.size())) return {};
  return kStandardsGroups[static_cast<std::size_t>(*group - 1)];
}

std::optional<int> StandardsGroupOf(std::string_view text) {
  const auto it = std::find(kStandardsGroups.begin(), kStandardsGroups.end(), text);
  if (it == kStandardsGroups.end()) return std::nullopt;
  return static_cast<int>(it - kStandardsGroups.begin()) + 1;
}

std::string CategoryOf(std::optional<double> code, const Bounds& usual, const Bounds& hazard) {
  if (!code) return "O";
  const double x = *code;
  // These are positions in Bounds, not codes. The three lists together use each of the 30
  // positions once; range ends are inclusive.
  static constexpr std::array<std::pair<int, int>, 5> kRanges = {{{0, 1}, {2, 3}, {4, 5}, {26, 27}, {28, 29}}};
  static constexpr std::array<int, 10> kInclude = {6, 7, 8, 9, 14, 15, 16, 17, 18, 19};
  static constexpr std::array<int, 10> kExclude = {10, 11, 12, 13, 20, 21, 22, 23, 24, 25};
  auto inRanges = [&](const Bounds& b) {
    const bool inside = std::any_of(kRanges.begin(), kRanges.end(), [&](const auto& r) {
      return b[static_cast<std::size_t>(r.first)] <= x && x <= b[static_cast<std::size_t>(r.second)];
    });
    const bool excluded =
        std::any_of(kExclude.begin(), kExclude.end(), [&](int i) { return x == b[static_cast<std::size_t>(i)]; });
    // An exclusion cancels only a range of its own array, and an include code overrides it. A code
    // in both arrays' ranges but excluded by hazard therefore stays "C".
    return inside && !excluded;
  };
  auto included = [&](const Bounds& b) {
    return std::any_of(kInclude.begin(), kInclude.end(), [&](int i) { return x == b[static_cast<std::size_t>(i)]; });
  };
  // Later steps win: a hazardous range over a most-common one, an include
  // code over every range, a hazardous include code over a most-common one.
  std::string result = "O";
  if (inRanges(usual)) result = "C";
  if (inRanges(hazard)) result = "D";
  if (included(usual)) result = "C";
  if (included(hazard)) result = "D";
  return result;
}

// Runs parallel to kCategories: CategoryOfText uses one index for both, so they must be reordered
// or extended together.
const std::vector<std::string> kCategoryNames = {"Найбільш поширені", "Небезпечні", "Інші"};

namespace {
struct CategoryEntry {
  const char* stored;
  const char* shown;
};
constexpr CategoryEntry kCategories[] = {{"C", "П"}, {"D", "Н"}, {"O", "І"}};
}  // namespace

std::string CategoryText(std::string_view stored) {
  for (const auto& c : kCategories)
    if (stored == c.stored) return c.shown;
  return {};
}

std::optional<std::string> CategoryOfText(std::string_view text) {
  if (text.empty()) return std::string();
  for (std::size_t i = 0; i < std::size(kCategories); ++i)
    if (text == kCategories[i].shown || text == kCategoryNames[i]) return std::string(kCategories[i].stored);
  return std::nullopt;
}

bool IsGroup3000(double group) { return group == 3000 || group == 3001 || group == 3002 || group == 3003 || group == 3004; }

bool TakesNoHazardClass(std::optional<double> group) {
  return group && (*group == 3000 || *group == 3001 || *group == 3002);
}

std::string ProposalMarks(std::string_view listText) {
  std::string marks;
  // The order comes from this list, not from the text, and a repeated number counts once: "12.1,
  // 8.1" gives " 8.1 12.1".
  for (const char* n : {"8.1", "9.1", "9.2", "12.1"})
    if (listText.find(n) != std::string_view::npos) marks += std::string(" ") + n;
  return marks;
}

}  // namespace prep::subst
