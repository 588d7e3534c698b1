// A database folder for the emission-sources page: the program folder with
// the default fill rules and the empty companion sources, the shared forms
// the page uses, and the page.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "prep/emissions/f_ist.h"
#include "prep/emissions/tests/pageforms.h"
#include "prep/kit/testing/fixture.h"
#include "runtime/tables/tests/helpers.h"
#include "runtime/ui/testing/harness.h"

namespace prep::testing {

namespace th = rt::ui::testing;

// Companion sources as the companion product keeps them (text in the
// stored form).
inline NamedValues companionSource(double number, const std::string& name, double model,
                                   const NamedValues& more = {}) {
  NamedValues row = {{"CITY", num(1)},          {"PROM_PL", num(1)}, {"ISTOCHN", num(number)},
                     {"NAME_IST", str(name)},   {"MODEL", num(model)}, {"X_1", num(10 * number)},
                     {"Y_1", num(20 * number)}, {"L", num(5 + number)}, {"KLASS", num(2)},
                     {"TYPE_IST", str("О")}};
  row.insert(row.end(), more.begin(), more.end());
  return row;
}

class SourcesPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    makeLayoutTable(inst.program + "EmptyDbf/ISTOCHN.DBF", "ISTOCHN.DBF");
    makeLayoutTable(folder.dozvil("PRPL.DB"), "PRPL.DB",
                    {{{"PROMPL", num(1)}, {"NAME_PR_PL", str("Котельня")}},
                     {{"PROMPL", num(2)}, {"NAME_PR_PL", str("Майстерня")}}});
    page = std::make_unique<TFormIstochn>();
    FormIstochn = page.get();
  }
  void TearDown() override {
    FormIstochn = nullptr;
    page.reset();
  }

  std::string kaldor() const { return folder.path("ISTOCHN.DBF"); }
  std::string ist() const { return folder.dozvil("IST.DB"); }
  void companion(const std::vector<NamedValues>& rows) { makeLayoutTable(kaldor(), "ISTOCHN.DBF", rows); }
  // Three companion sources: a round chimney with its diameter and flow, a
  // linear source and an area source at 30 degrees.
  void threeSources() {
    companion({companionSource(1, "Димова труба", 444, {{"D", num(0.8)}, {"RASHOD", num(4.2)}, {"T", num(140)}}),
               companionSource(2, "Естакада", 555, {{"D", num(1.5)}}),
               companionSource(3, "Склад вугўлля", 30, {{"TYPE_IST", str("Н")}})});
  }
  // The page built and opened on the companion sources.
  void open() {
    ASSERT_TRUE(page->BuildTables());
    ASSERT_TRUE(page->OpenPage());
  }
  rt::data::Query& grid() { return page->QueryIstochn; }
  rt::data::Field& field(const char* name) { return page->QueryIstochn.FieldByName(name); }
  // A value of a source in IST.DB as saved.
  rt::tables::Value saved(int row, const char* name) const { return fieldOf(ist(), row, name); }
  // Makes the grid's cell of the field current.
  void select(int row, const std::string& fieldName) { selectCell(*page->DBGrid1, grid(), row, fieldName); }

  TempDir dir;
  Installation inst{dir};
  DatabaseFolder folder{dir};
  EmissionForms forms{inst};
  std::unique_ptr<TFormIstochn> page;
};

}  // namespace prep::testing
