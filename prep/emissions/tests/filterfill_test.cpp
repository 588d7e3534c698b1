// The fill by rules of the four pages that use the engine (emission
// sources, emissions, sources of release, gas-cleaning units), in every
// scope, with and without a grid filter on a field the fill changes: each
// case compares the whole table after the fill (and a save) with the rows
// worked out by hand. Every page has rules of its own for this: the field
// the filter tests is filled first, two later fields after it, so a value
// written into the wrong row shows in the table.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "prep/emissions/f_ist.h"
#include "prep/emissions/f_istvid.h"
#include "prep/emissions/f_pgo.h"
#include "prep/emissions/f_vibr.h"
#include "prep/emissions/tests/fillfixture.h"
#include "prep/emissions/tests/pageforms.h"
#include "prep/kit/testing/fixture.h"
#include "runtime/paths/paths.h"
#include "runtime/tables/table.h"
#include "runtime/ui/testing/harness.h"

namespace prep {
namespace {

namespace th = rt::ui::testing;
namespace tb = rt::tables;
using testing::num;
using testing::str;
using tb::Value;

// A database folder with the shared forms and the companion templates.
struct World {
  World() {
    for (const char* t : {"ISTOCHN.DBF", "SOSTAV.DBF", "IST_VID.DBF", "SPIS_PG.DBF", "IST_V_GO.DBF", "EFF_GOU.DBF"})
      testing::makeLayoutTable(inst.program + "EmptyDbf/" + t, t);
  }
  std::string db(const std::string& name) const { return folder.path(name); }
  std::string dozvil(const std::string& name) const { return folder.dozvil(name); }

  testing::TempDir dir;
  testing::Installation inst{dir};
  testing::DatabaseFolder folder{dir, 1};
  testing::EmissionForms forms{inst};
};

// One value of a stored row set in the file itself.
void setStored(const std::string& path, int row, const std::string& field, const Value& value) {
  auto t = tb::Table::open(rt::os::resolvePath(path), tb::OpenMode::ReadWrite);
  auto r = t->read(row);
  r[static_cast<std::size_t>(t->fieldIndex(field))] = value;
  t->update(row, r);
}

NamedValues with(NamedValues row, const NamedValues& more) {
  row.insert(row.end(), more.begin(), more.end());
  return row;
}

// What a page gives the cases.
struct Page {
  const char* name;
  std::vector<FillRule> rules;
  // The tables before the build, then the companion's values the fill
  // takes (and a stored row the filter leaves out).
  std::function<void(World&)> before, after;
  std::function<std::unique_ptr<PageForm>()> make;
  std::function<rt::data::DataSet&(PageForm&)> grid;
  std::function<rt::ui::DBGrid&(PageForm&)> dbgrid;
  std::function<void(PageForm&)> show = [](PageForm&) {};
  std::string table;   // the stored table, relative to the database folder
  std::string filter;  // passes rows 0 to 2, not row 3
  std::string field;   // the field of the cell and column cases: the one the filter tests
};

// The emission sources: ND from the companion's diameter, then T and PNORM.
Page sourcesPage() {
  auto companion = [](World& w, bool values) {
    auto source = [&](double n, double d, double t, double flow) {
      NamedValues more = {{"TYPE_IST", str("О")}};
      if (values) {
        if (d > 0) more.push_back({"D", num(d)});
        more.insert(more.end(), {{"T", num(t)}, {"RASHOD", num(flow)}});
      }
      return with({{"CITY", num(1)}, {"PROM_PL", num(1)}, {"ISTOCHN", num(n)}, {"NAME_IST", str("Джерело")},
                   {"MODEL", num(444)}, {"L", num(10)}, {"KLASS", num(2)}},
                  more);
    };
    testing::makeLayoutTable(w.db("ISTOCHN.DBF"), "ISTOCHN.DBF",
                             {source(1, 0.8, 140, 4.2), source(2, 1.5, 20, 3), source(3, 0, 30, 2),
                              source(4, 2.5, 50, 1)});
  };
  return {.name = "sources",
          .rules = {{"NI_ND", "1", "", "", "AI_D", ""},
                    {"NI_T", "1", "", "", "AI_T", ""},
                    {"NI_PNORM", "1", "", "", "AI_RASHOD", ""}},
          .before = [=](World& w) {
            testing::makeLayoutTable(w.dozvil("PRPL.DB"), "PRPL.DB", {{{"PROMPL", num(1)}, {"NAME_PR_PL", str("Котельня")}}});
            companion(w, false);
          },
          .after = [=](World& w) {
            companion(w, true);
            setStored(w.dozvil("IST.DB"), 3, "ND", num(5));
          },
          .make = [] {
            auto p = std::make_unique<TFormIstochn>();
            FormIstochn = p.get();
            return std::unique_ptr<PageForm>(std::move(p));
          },
          .grid = [](PageForm& p) -> rt::data::DataSet& { return static_cast<TFormIstochn&>(p).QueryIstochn; },
          .dbgrid = [](PageForm& p) -> rt::ui::DBGrid& { return *static_cast<TFormIstochn&>(p).DBGrid1; },
          .table = "DOZVIL/IST.DB",
          .filter = "ND IS NULL",
          .field = "ND"};
}

// The emissions: VIBR_05 from the companion's composition, then V_05_TG
// and V_F_GS.
Page emissionsPage() {
  auto composition = [](World& w, bool values) {
    auto total = [&](double n, double g, double t, double f) {
      NamedValues row = {{"CITY", num(1)}, {"PROM_PL", num(1)}, {"ISTOCHN", num(n)}, {"SUBST", num(301)}};
      if (values) {
        if (g > 0) row.push_back({"VIBR_05", num(g)});
        row.insert(row.end(), {{"V_05_TG", num(t)}, {"V_F_GS", num(f)}});
      }
      return row;
    };
    testing::makeLayoutTable(w.db("SOSTAV.DBF"), "SOSTAV.DBF",
                             {total(1, 0.5, 1, 0.1), total(2, 0.7, 2, 0.2), total(3, 0, 3, 0.3), total(4, 0.9, 4, 0.4)});
  };
  return {.name = "emissions",
          .rules = {{"N_VIBR_05", "1", "", "", "A_VIBR_05", ""},
                    {"N_V_05_TG", "1", "", "", "A_V_05_TG", ""},
                    {"N_V_F_GS", "1", "", "", "A_V_F_GS", ""}},
          .before = [=](World& w) {
            std::vector<NamedValues> sources, releases, shares;
            for (int n = 1; n <= 4; ++n) {
              const std::string code = std::to_string(n);
              sources.push_back({{"ISTOCHN", num(n)}, {"PROM_PL", num(1)}, {"NAME_IST", str("Джерело")},
                                 {"TYPE_IST", str("О")}, {"NRASHOD", num(1)}});
              releases.push_back({{"PROM_PL", num(1)}, {"CODE_PUS", str(code)}, {"NAME_PUS", str("Котел")},
                                  {"VENT", num(1)}, {"ISTOCHN", num(n)}, {"RASHOD", num(1)}});
              shares.push_back({{"CITY", num(1)}, {"PROM_PL", num(1)}, {"ISTOCHN", num(n)}, {"VENT", num(1)},
                                {"CODE_PUS", str(code)}, {"SUBST", num(301)}});
            }
            testing::makeLayoutTable(w.dozvil("IST.DB"), "IST.DB", sources);
            testing::makeLayoutTable(w.dozvil("ISTV.DB"), "ISTV.DB", releases);
            testing::makeLayoutTable(w.dozvil("SUB.DB"), "SUB.DB",
                                     {{{"SUBST", num(301)}, {"NAME_SUBST", str("Азоту дўоксид")}}});
            testing::makeLayoutTable(w.db("SOST_VID.DBF"), "SOST_VID.DBF", shares);
            composition(w, false);
          },
          .after = [=](World& w) {
            composition(w, true);
            setStored(w.dozvil("VIBR.DB"), 3, "VIBR_05", num(5));
          },
          .make = [] {
            auto p = std::make_unique<TFormVibr>();
            FormVibr = p.get();
            return std::unique_ptr<PageForm>(std::move(p));
          },
          .grid = [](PageForm& p) -> rt::data::DataSet& { return static_cast<TFormVibr&>(p).QueryVibr; },
          .dbgrid = [](PageForm& p) -> rt::ui::DBGrid& { return *static_cast<TFormVibr&>(p).DBGrid1; },
          .table = "DOZVIL/VIBR.DB",
          .filter = "VIBR_05 IS NULL",
          .field = "VIBR_05"};
}

// The sources of release: RASHOD from the companion's volume, then ND and
// T both from its temperature.
Page releasesPage() {
  auto companion = [](World& w, bool values) {
    auto release = [&](double n, const char* code, double flow, double t) {
      NamedValues row = {{"CITY", num(1)},         {"PROM_PL", num(1)},         {"ISTOCHN", num(n)},
                         {"VENT", num(1)},         {"CODE_PRO", str("1")},      {"CODE_PUS", str(code)},
                         {"NAME_PUS", str("Котел")}, {"QUON_PUS", num(1)}};
      if (values) {
        if (flow > 0) row.push_back({"RASHOD", num(flow)});
        row.push_back({"T", num(t)});
      }
      return row;
    };
    testing::makeLayoutTable(w.db("IST_VID.DBF"), "IST_VID.DBF",
                             {release(1, "1", 2.1, 135), release(1, "2", 2.2, 136), release(2, "3", 0, 137),
                              release(2, "4", 2.4, 138)});
  };
  return {.name = "sources of release",
          .rules = {{"NIV_RASHOD", "1", "", "", "AIV_RASHOD", ""},
                    {"NIV_T", "1", "", "", "AIV_T", ""},
                    {"NIV_ND", "1", "", "", "AIV_T", ""}},
          .before = [=](World& w) {
            testing::makeLayoutTable(w.dozvil("IST.DB"), "IST.DB",
                                     {{{"ISTOCHN", num(1)}, {"PROM_PL", num(1)}}, {{"ISTOCHN", num(2)}, {"PROM_PL", num(1)}}});
            testing::makeLayoutTable(w.dozvil("PRO.DB"), "PRO.DB",
                                     {{{"CODE_PRO", str("1")}, {"TCODE", num(11)}, {"TNAME", str("Котельня")}}});
            testing::makeLayoutTable(w.dozvil("PRPL.DB"), "PRPL.DB", {{{"PROMPL", num(1)}, {"NAME_PR_PL", str("Основний")}}});
            companion(w, false);
          },
          .after = [=](World& w) {
            companion(w, true);
            setStored(w.dozvil("ISTV.DB"), 3, "RASHOD", num(9));
          },
          .make = [] { return std::unique_ptr<PageForm>(std::make_unique<TFormIstVid>()); },
          .grid = [](PageForm& p) -> rt::data::DataSet& { return static_cast<TFormIstVid&>(p).QueryIstVid; },
          .dbgrid = [](PageForm& p) -> rt::ui::DBGrid& { return *static_cast<TFormIstVid&>(p).DBGrid1; },
          .table = "DOZVIL/ISTV.DB",
          .filter = "RASHOD IS NULL",
          .field = "RASHOD"};
}

// The gas-cleaning units: RASH_IN from the source's flow, then RASH_OUT
// from the release's volume.
Page unitsPage() {
  auto flows = [](World& w, bool values) {
    std::vector<NamedValues> sources, releases;
    const double source[] = {1.5, 2.5, 0, 4.5};
    for (int n = 1; n <= 4; ++n) {
      NamedValues s = {{"ISTOCHN", num(n)}, {"PROM_PL", num(1)}};
      NamedValues r = {{"CODE_PUS", str(std::to_string(n))}, {"VENT", num(1)}, {"ISTOCHN", num(n)}};
      if (values) {
        if (source[n - 1] > 0) s.push_back({"NRASHOD", num(source[n - 1])});
        r.push_back({"RASHOD", num(n / 10.0)});
      }
      sources.push_back(s);
      releases.push_back(r);
    }
    testing::makeLayoutTable(w.dozvil("IST.DB"), "IST.DB", sources);
    testing::makeLayoutTable(w.dozvil("ISTV.DB"), "ISTV.DB", releases);
  };
  return {.name = "gas-cleaning units",
          .rules = {{"NIG_RASH_IN", "1", "", "", "NI_NRASHOD", ""},
                    {"NIG_RASH_OUT", "1", "", "", "NIV_RASHOD", ""}},
          .before = [=](World& w) {
            std::vector<NamedValues> emissions, units;
            for (int n = 1; n <= 4; ++n) {
              emissions.push_back({{"ISTOCHN", num(n)}, {"VENT", num(1)}, {"CODE_PUS", str(std::to_string(n))},
                                   {"SUBST", num(301)}});
              units.push_back({{"CITY", num(1)}, {"PROM_PL", num(1)}, {"ISTOCHN", num(n)}, {"VENT", num(1)},
                               {"N_GOU", num(1)}, {"CLASS_GOU", str("10201")}, {"CODE_GOU", str("015")}});
            }
            testing::makeLayoutTable(w.dozvil("VIBR.DB"), "VIBR.DB", emissions);
            testing::makeLayoutTable(w.db("IST_V_GO.DBF"), "IST_V_GO.DBF", units);
            flows(w, false);
          },
          .after = [=](World& w) {
            flows(w, true);
            setStored(w.db("IST_V_GO.DBF"), 3, "RASH_IN", num(9));
          },
          .make = [] { return std::unique_ptr<PageForm>(std::make_unique<TFormPGO>()); },
          .grid = [](PageForm& p) -> rt::data::DataSet& { return static_cast<TFormPGO&>(p).QueryIstGo; },
          .dbgrid = [](PageForm& p) -> rt::ui::DBGrid& { return *static_cast<TFormPGO&>(p).DBGrid2; },
          .show = [](PageForm& p) { th::pick(&p, "PageControl1", "Джерела пилогазочистки"); },
          .table = "IST_V_GO.DBF",
          .filter = "RASH_IN IS NULL",
          .field = "RASH_IN"};
}

struct Change {
  int row;
  const char* field;
  Value value;
};

struct Case {
  Page (*page)();
  const char* scope;  // the scope button
  bool filtered;
  std::vector<Change> changes;  // the stored table after the fill: the table before it with these values
};

std::string describe(const Case& c) {
  return std::string(c.page().name) + ", " + c.scope + (c.filtered ? ", filtered" : ", no filter");
}

// A fill on row 0 (cell, row) or on every row (column, table): the rows
// the filter passes are 0 to 2; row 2 has no companion value for the first
// field, so it stays in the filter; row 3 is outside it from the start.
std::vector<Case> cases() {
  std::vector<Case> out;
  struct Values {
    Page (*page)();
    const char* first;
    const char* second;
    const char* third;  // nullptr: the page fills two fields
    double rows[4][3];  // per row: first (0: none), second, third
  };
  const Values pages[] = {
      {sourcesPage, "ND", "T", "PNORM", {{0.8, 140, 4.2}, {1.5, 20, 3}, {0, 30, 2}, {2.5, 50, 1}}},
      {emissionsPage, "VIBR_05", "V_05_TG", "V_F_GS", {{0.5, 1, 0.1}, {0.7, 2, 0.2}, {0, 3, 0.3}, {0.9, 4, 0.4}}},
      {releasesPage, "RASHOD", "T", "ND", {{2.1, 135, 135}, {2.2, 136, 136}, {0, 137, 137}, {2.4, 138, 138}}},
      {unitsPage, "RASH_IN", "RASH_OUT", nullptr, {{1.5, 0.1, 0}, {2.5, 0.2, 0}, {0, 0.3, 0}, {4.5, 0.4, 0}}},
  };
  for (const Values& v : pages) {
    auto row = [&](int r, bool all) {
      std::vector<Change> ch;
      if (v.rows[r][0] > 0) ch.push_back({r, v.first, num(v.rows[r][0])});
      if (all) {
        ch.push_back({r, v.second, num(v.rows[r][1])});
        if (v.third) ch.push_back({r, v.third, num(v.rows[r][2])});
      }
      return ch;
    };
    auto rows = [&](int last, bool all) {
      std::vector<Change> ch;
      for (int r = 0; r <= last; ++r)
        for (const Change& c : row(r, all)) ch.push_back(c);
      return ch;
    };
    for (bool filtered : {false, true}) {
      out.push_back({v.page, "SpeedButtonCell", filtered, row(0, false)});
      out.push_back({v.page, "SpeedButtonCol", filtered, rows(filtered ? 2 : 3, false)});
      out.push_back({v.page, "SpeedButtonRow", filtered, row(0, true)});
      out.push_back({v.page, "SpeedButtonTab", filtered, rows(filtered ? 2 : 3, true)});
    }
  }
  return out;
}

TEST(FilteredFill, EveryValueOfARowLandsInThatRowInEveryScopeOnEveryPage) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(describe(c));
    World w;
    const Page page = c.page();
    testing::writeRules(w.inst.program, page.rules);
    page.before(w);
    auto form = page.make();
    th::ScriptedDialogs boxes;
    ASSERT_TRUE(form->BuildTables());
    page.after(w);
    ASSERT_TRUE(form->OpenPage());
    // A save first, so that what a save completes is in the table before.
    form->SaveChanges();
    const std::string path = w.folder.path(page.table);
    std::vector<tb::Record> expected = testing::rowsOf(path);
    ASSERT_EQ(expected.size(), 4u);
    {
      auto t = tb::Table::open(rt::os::resolvePath(path));
      for (const Change& ch : c.changes)
        expected[static_cast<std::size_t>(ch.row)][static_cast<std::size_t>(t->fieldIndex(ch.field))] = ch.value;
    }

    form->show();
    page.show(*form);
    rt::data::DataSet& grid = page.grid(*form);
    if (c.filtered) {
      grid.SetFilter(page.filter);
      grid.SetFiltered(true);
      ASSERT_EQ(grid.RecordCount(), 3);
    }
    th::press(form.get(), c.scope);
    testing::selectCell(page.dbgrid(*form), grid, 0, page.field);
    if (std::string(c.scope) != "SpeedButtonCell") boxes->answer(rt::ui::mrYes);
    th::press(form.get(), "SpeedButtonRenew");
    EXPECT_EQ(grid.Filtered(), c.filtered);
    form->SaveChanges();
    EXPECT_EQ(testing::rowsOf(path), expected);
    FormIstochn = nullptr;
    FormVibr = nullptr;
  }
}

}  // namespace
}  // namespace prep
