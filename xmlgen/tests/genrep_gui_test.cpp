// The progress window while the engine writes a document.
#include <utility>
#include <vector>

#include "runtime/ui/progress.h"
#include "runtime/ui/testing/harness.h"
#include "xmlgen/tests/fixture.h"

namespace {

using namespace xmlgen;
using namespace xmlgen::testing;

// The window is shown while the records are walked, its bar at each
// record's share of the data set, and hidden when the document is done.
TEST_F(Genrep, ProgressWindowDuringTheDocument) {
  rt::ui::testing::app();
  rt::ui::ProgressLayout layout;
  layout.caption = "Тарса XML";
  rt::ui::ProgressForm progress("FormProgress", layout);
  Generator.FormProgress = &progress;

  root({{"LINK", FieldType::Integer, 1}}, {N});
  auto& products = set(1, "Products", 236, {{"NAME", FieldType::String, 239}}, {{S("a")}, {S("b")}, {S("c")}, {S("d")}});
  std::vector<std::pair<bool, int>> seen;
  products.FieldByName("NAME").OnGetText = [&](rt::data::Field&, std::string&, bool) {
    seen.emplace_back(progress.isVisible(), progress.progress());
  };
  generate(kHead + "  <productioNList><prodName>?</prodName></productioNList>\n" + kTail);
  EXPECT_EQ(seen, (std::vector<std::pair<bool, int>>{{true, 25}, {true, 50}, {true, 75}, {true, 100}}));
  EXPECT_FALSE(progress.isVisible());
  EXPECT_EQ(xmllint(), "");
}

}  // namespace
