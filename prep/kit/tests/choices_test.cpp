// The choice lists are compared whole and exactly by the validation, so
// their texts are the ones stored tables hold.
#include <gtest/gtest.h>

#include <set>

#include "prep/kit/choices.h"

namespace prep {
namespace {

TEST(Choices, ListsHoldTheirTextsOnce) {
  for (const auto* list : {&kRegions, &kDozvilTargets, &kMaterialKinds, &kControlPeriods})
    EXPECT_EQ(std::set<std::string>(list->begin(), list->end()).size(), list->size());
  EXPECT_EQ(kRegions[11], "Місто Київ");
  // The purposes of new and existing objects carry the right single quotation mark.
  EXPECT_NE(kDozvilTargets[1].find("об’єкта"), std::string::npos);
  EXPECT_EQ(kMaterialKinds[8], "Продукти рослинного  та тваринного погодження");
  EXPECT_EQ(kControlPeriods, (std::vector<std::string>{"раз", "доба", "місяць", "рік", "інше"}));
}

}  // namespace
}  // namespace prep
