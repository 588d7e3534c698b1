// A database folder for the emissions page: the program folder with the
// default fill rules and the empty SOSTAV.DBF, the companion composition
// tables, the sources, sources of release and substances the page reads,
// the shared forms it uses (pageforms.h), and the page.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "prep/emissions/f_vibr.h"
#include "prep/emissions/tests/pageforms.h"
#include "prep/kit/testing/fixture.h"
#include "runtime/tables/table.h"
#include "runtime/ui/testing/harness.h"

namespace prep::testing {

namespace th = rt::ui::testing;
using rt::tables::FieldDef;
using rt::tables::FieldType;
using rt::tables::Value;

class EmissionsPageTest : public ::testing::Test {
 protected:
  static constexpr int kCity = 48;

  void SetUp() override {
    makeLayoutTable(inst.program + "EmptyDbf/SOSTAV.DBF", "SOSTAV.DBF");
    page = std::make_unique<TFormVibr>();
    FormVibr = page.get();
  }
  void TearDown() override {
    FormVibr = nullptr;
    page.reset();
  }

  std::string vibr() const { return folder.dozvil("VIBR.DB"); }
  std::string vibrs() const { return folder.dozvil("VIBRS.DB"); }
  std::string sostav() const { return folder.path("SOSTAV.DBF"); }
  std::string sostVid() const { return folder.path("SOST_VID.DBF"); }
  Value saved(int row, const char* field) const { return fieldOf(vibr(), row, field); }
  Value total(int row, const char* field) const { return fieldOf(vibrs(), row, field); }

  // The tables of the other pages, in their declared layouts.
  void sources(const std::vector<NamedValues>& rows) { makeLayoutTable(folder.dozvil("IST.DB"), "IST.DB", rows); }
  void releases(const std::vector<NamedValues>& rows) { makeLayoutTable(folder.dozvil("ISTV.DB"), "ISTV.DB", rows); }
  void substances(const std::vector<NamedValues>& rows) { makeLayoutTable(folder.dozvil("SUB.DB"), "SUB.DB", rows); }
  void companion(const std::vector<NamedValues>& totals, const std::vector<NamedValues>& shares) {
    makeLayoutTable(sostav(), "SOSTAV.DBF", totals);
    makeLayoutTable(sostVid(), "SOST_VID.DBF", shares);
  }
  static NamedValues share(double source, double vent, const char* release, double subst,
                           const NamedValues& more = {}) {
    NamedValues row = {{"CITY", num(kCity)}, {"PROM_PL", num(1)},        {"ISTOCHN", num(source)},
                       {"VENT", num(vent)},  {"CODE_PUS", str(release)}, {"SUBST", num(subst)}};
    row.insert(row.end(), more.begin(), more.end());
    return row;
  }
  static NamedValues release(double source, double vent, const char* code, const char* name, double flow,
                             double site = 1) {
    return {{"PROM_PL", num(site)}, {"CODE_PUS", str(code)},  {"NAME_PUS", str(name)},
            {"VENT", num(vent)},    {"ISTOCHN", num(source)}, {"RASHOD", num(flow)}};
  }

  // Two sources of substance 301: source 1 emits through three sources of
  // release of one vent system, source 2 through one; soot (328) is left
  // out of table 8.1.
  void threePlusOne() {
    sources({{{"ISTOCHN", num(1)},
              {"PROM_PL", num(1)},
              {"NAME_IST", str("Котельня")},
              {"TYPE_IST", str("О")},
              {"NRASHOD", num(2)},
              {"KO2", num(1.5)}},
             {{"ISTOCHN", num(2)},
              {"PROM_PL", num(2)},
              {"NAME_IST", str("Сушарка")},
              {"TYPE_IST", str("О")},
              {"NRASHOD", num(4)},
              {"KO2", num(1)}}});
    releases({release(1, 1, "1", "Котел 1", 1), release(1, 1, "2", "Котел 2", 2), release(1, 1, "3", "Котел 3", 0.5),
              release(2, 0, "4", "Барабан", 4, 2)});
    substances({{{"SUBST", num(301)}, {"NAME_SUBST", str("Азоту дўоксид")}, {"EXCL", str("6.2")}},
                {{"SUBST", num(328)}, {"NAME_SUBST", str("Сажа")}, {"EXCL", str("8.1")}}});
    companion({{{"CITY", num(kCity)},
                {"PROM_PL", num(1)},
                {"ISTOCHN", num(1)},
                {"SUBST", num(301)},
                {"VIBR_05", num(0.6)},
                {"V_05_TG", num(2.4)},
                {"V_F_GS", num(0.5)},
                {"VIBR_GOD", num(2)},
                {"V_P_GS", num(0.7)},
                {"V_P_TG", num(2.8)}},
               {{"CITY", num(kCity)},
                {"PROM_PL", num(2)},
                {"ISTOCHN", num(2)},
                {"SUBST", num(301)},
                {"VIBR_05", num(0.2)},
                {"V_05_TG", num(1.2)}}},
              {share(1, 1, "1", 301, {{"MAX_FC", num(100)}}), share(1, 1, "2", 301, {{"MAX_FC", num(50)}}),
               share(1, 1, "3", 301, {{"TR_C", num(20)}}), share(2, 0, "4", 301, {{"MAX_FC", num(80)}})});
  }

  // The saved rows of VIBR.DB changed in the table itself.
  void editSaved(const std::function<void(rt::data::Table&)>& change) {
    rt::data::Table t;
    t.SetDatabaseName(Data->DozvilPath);
    t.SetTableName("VIBR.DB");
    t.Open();
    change(t);
    t.Close();
  }

  // VIBR.DB of the current layout with these rows, and no totals yet.
  void emissions(const std::vector<NamedValues>& rows) { makeLayoutTable(vibr(), "VIBR.DB", rows); }

  void open() {
    ASSERT_TRUE(page->BuildTables());
    ASSERT_TRUE(page->OpenPage());
  }
  rt::data::Query& grid() { return page->QueryVibr; }
  rt::data::Field& field(const char* name) { return page->QueryVibr.FieldByName(name); }
  // Makes the grid's cell of the field current (a row being edited stays
  // so when it is the row).
  void select(int row, const std::string& fieldName) {
    int shown = 0;
    for (const auto& c : page->DBGrid1->Columns()) {
      if (c.FieldName == fieldName) break;
      if (c.Visible) ++shown;
    }
    page->DBGrid1->setFocus();
    if (grid().RecNo() != row + 1) grid().SetRecNo(row + 1);
    page->DBGrid1->SetSelectedIndex(shown);
  }

  TempDir dir;
  Installation inst{dir};
  DatabaseFolder folder{dir, kCity};
  EmissionForms forms{inst};
  std::unique_ptr<TFormVibr> page;
};

}  // namespace prep::testing
