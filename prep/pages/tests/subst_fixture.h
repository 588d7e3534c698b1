// A small installation for the substances page and the exclusion dialog:
// a program folder with REPORT.INI, a reference folder with a few
// substances of PDK.DBF, their 2-TP groups in OBLIK.DBF (a group 3000 among
// them) and emission standards in PDKN.DBF, and a database folder whose
// SUBSTAN.DBF lists the object's substances.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "prep/kit/dat.h"
#include "prep/kit/f_select.h"
#include "prep/kit/rebuild.h"
#include "prep/kit/testing/fixture.h"
#include "runtime/tables/table.h"
#include "runtime/ui/testing/harness.h"

namespace prep::testing {

// The marks of the default rows of EXCL.DB.
inline const std::string kDefaultMarks = "6.2 6.3 6.4 6.5 6.6 8.1 9.1 9.2 12.1 13.1 13.2";

// Stored text of a shown text.
inline std::string stored(const std::string& shown) { return TData::EncodeStoredText(shown); }

// The order of the members matters: inst and folder are built from dir, and db from folder.
// Destruction runs in reverse, so the temporary directory goes last. A test fixture inherits this
// struct beside ::testing::Test to get the folders and the helpers.
struct SubstFolders {
  TempDir dir;
  Installation inst{dir};
  DatabaseFolder folder{dir};
  std::string db = folder.db;

  SubstFolders() {
    // Qt needs its application object before the first widget, and FormSelect is created below.
    rt::ui::testing::app();
    // Lookups in the reference go through this path, so it must name the folder that reference()
    // fills.
    folder.data.NSIPath = inst.nsi;
    writeFile(inst.program + "REPORT.INI",
              "[Subst]\r\nauto_spec_names=1\r\nauto_3k=0\r\n3k_only=1\r\n309=0\r\nsame=0\r\nnames=1\r\nnames_norm=3\r\n");
    reference();
    // The list differs from PDK.DBF on purpose of coverage: 9999 has no row there, 410 has no
    // hazard class, and 328 and 2909 are in the reference but not among the object's substances.
    substan({{301, 2}, {330, 3}, {337, 4}, {410, std::nullopt}, {2902, 3}, {9999, 2}});
    // An existing FormSelect is used as it is; only one made here is deleted in the destructor.
    if (!FormSelect) {
      FormSelect = new TFormSelect();
      ownSelect_ = true;
    }
  }
  ~SubstFolders() {
    if (ownSelect_) {
      delete FormSelect;
      FormSelect = nullptr;
    }
  }
  // A copy would carry ownSelect_ with it, and two destructors would then delete the same
  // FormSelect.
  SubstFolders(const SubstFolders&) = delete;
  SubstFolders& operator=(const SubstFolders&) = delete;

  // The path of a table in the DOZVIL subfolder of the database, given with its extension.
  std::string dz(const std::string& name) const { return db + "/DOZVIL/" + name; }
  std::string nsi(const std::string& name) const { return inst.nsi + "/" + name; }

  // The reference bases.
  void reference() const {
    using V = rt::tables::Value;
    auto n = [](double d) { return V::real(d); };
    // Texts are written in their stored form, so the code under test has to decode them to show a
    // name.
    auto s = [](const std::string& t) { return V::string(stored(t)); };
    // The rows differ in which values they have: 328 has no PDK_DAY, 410 has only OBUV and no
    // class, and 330 has a PDK_MAX of zero, which is not the same as a missing one. Substance 2909
    // is the one in group 3000.
    makeLayoutTable(nsi("PDK.DBF"), "PDK.DBF",
                    {{{"PDK_CODE", n(301)}, {"GR_OBLIK", n(4001)}, {"NAME_UKR", s("Азоту діоксид")}, {"PDK_MAX", n(0.2)},
                      {"PDK_DAY", n(0.04)}, {"CLASS", n(2)}},
                     {{"PDK_CODE", n(328)}, {"GR_OBLIK", n(3004)}, {"NAME_UKR", s("Сажа")}, {"PDK_MAX", n(0.15)},
                      {"CLASS", n(3)}},
                     {{"PDK_CODE", n(330)}, {"GR_OBLIK", n(5001)}, {"NAME_UKR", s("Сірки діоксид")}, {"PDK_MAX", n(0)},
                      {"PDK_DAY", n(0.05)}, {"CLASS", n(3)}},
                     {{"PDK_CODE", n(337)}, {"GR_OBLIK", n(6000)}, {"NAME_UKR", s("Вуглецю оксид")}, {"PDK_MAX", n(5)},
                      {"PDK_DAY", n(3)}, {"CLASS", n(4)}},
                     {{"PDK_CODE", n(410)}, {"GR_OBLIK", n(8000)}, {"NAME_UKR", s("Метан")}, {"OBUV", n(50)}},
                     {{"PDK_CODE", n(2902)}, {"GR_OBLIK", n(3001)}, {"NAME_UKR", s("Суспендовані речовини")},
                      {"PDK_MAX", n(0.5)}, {"PDK_DAY", n(0.15)}, {"CLASS", n(3)}},
                     {{"PDK_CODE", n(2909)}, {"GR_OBLIK", n(3000)}, {"NAME_UKR", s("Пил неорганічний")},
                      {"PDK_MAX", n(0.5)}, {"CLASS", n(3)}}});
    // Each GR_OBLIK used in PDK.DBF has its row here. For 328 and 410 the group name equals the
    // substance name, while for 301 the two differ, so both cases of a combined name can be met.
    makeLayoutTable(nsi("OBLIK.DBF"), "OBLIK.DBF",
                    {{{"GR_OBLIK", n(3000)}, {"NAME_UKR", s("Речовини у вигляді суспендованих твердих частинок")},
                      {"POROG", n(0.7)}},
                     {{"GR_OBLIK", n(3001)}, {"NAME_UKR", s("Суспендовані тверді частинки")}, {"POROG", n(1.5)}},
                     {{"GR_OBLIK", n(3004)}, {"NAME_UKR", s("Сажа")}, {"POROG", n(1.5)}},
                     {{"GR_OBLIK", n(4001)}, {"NAME_UKR", s("Оксиди азоту")}, {"POROG", n(1.5)}},
                     {{"GR_OBLIK", n(5001)}, {"NAME_UKR", s("Діоксид сірки")}, {"POROG", n(1.2)}},
                     {{"GR_OBLIK", n(6000)}, {"NAME_UKR", s("Оксид вуглецю")}, {"POROG", n(1.5)}},
                     {{"GR_OBLIK", n(8000)}, {"NAME_UKR", s("Метан")}, {"POROG", n(1.5)}}});
    // Only 301, 330 and 2902 have standards; 337 and 410 are without any. The row of 2902 has a
    // zero RASHOD1 and a RASHOD2, which the other two rows lack.
    makeLayoutTable(nsi("PDKN.DBF"), "PDKN.DBF",
                    {{{"PDK_CODE", n(301)}, {"GR_NORM", n(4)}, {"RASHOD1", n(5000)}, {"CONC", n(500)},
                      {"NAME", s("Оксиди азоту у перерахунку на діоксид")}, {"PDK_CODE_N", n(301)},
                      {"GR_OBLIK_N", n(4001)}},
                     {{"PDK_CODE", n(330)}, {"GR_NORM", n(4)}, {"RASHOD1", n(5000)}, {"CONC", n(500)},
                      {"NAME", s("Сірки діоксид")}, {"PDK_CODE_N", n(330)}, {"GR_OBLIK_N", n(5001)}},
                     {{"PDK_CODE", n(2902)}, {"GR_NORM", n(1)}, {"RASHOD1", n(0)}, {"RASHOD2", n(500)},
                      {"CONC", n(150)}, {"NAME", s("Тверді частинки")}, {"PDK_CODE_N", n(2902)},
                      {"GR_OBLIK_N", n(3001)}}});
  }

  // SUBSTAN.DBF with these codes and hazard classes.
  void substan(const std::vector<std::pair<double, std::optional<double>>>& rows) const {
    // A missing hazard class is written as null, not as 0. All rows get the same name "x", so a
    // real name seen by a test cannot come from this table.
    std::vector<NamedValues> values;
    for (const auto& [code, hazard] : rows)
      values.push_back({{"SUBST", rt::tables::Value::real(code)},
                        {"NAME_SUBST", rt::tables::Value::string("x")},
                        {"CLASS", hazard ? rt::tables::Value::real(*hazard) : rt::tables::Value()}});
    makeLayoutTable(db + "/SUBSTAN.DBF", "SUBSTAN.DBF", values);
  }

  // The rows of a table by the values of one field.
  rt::tables::Value cell(const std::string& path, double subst, const std::string& field) const {
    auto t = rt::tables::Table::open(path);
    const int key = t->fieldIndex("SUBST");
    const int f = t->fieldIndex(field);
    // A missing field is an error, so that it cannot pass for a null value.
    if (f < 0) throw rt::tables::TableError(path + ": no field " + field);
    rt::tables::Value found;
    // Kept apart from found, because a matching row may rightly hold null in the field, as 337
    // does after the exclusion update.
    bool any = false;
    t->scan([&](int64_t, const rt::tables::Record& r) {
      const auto& k = r[static_cast<std::size_t>(key)];
      // Rows with a null code are passed over. The comparison is exact, which suits whole-number
      // codes such as 301.
      if (!k.isNull() && k.asFloat() == subst) {
        found = r[static_cast<std::size_t>(f)];
        any = true;
        // Returning false ends the scan, so with repeated codes the value of the first row is
        // returned.
        return false;
      }
      return true;
    });
    // Without this, a test that expects null would also pass when the row itself was lost.
    if (!any) throw rt::tables::TableError(path + ": no substance " + std::to_string(subst));
    return found;
  }
  // The codes in table order, with repeats kept. A null code is given as -1, so the result still
  // has one entry for each row.
  std::vector<double> codes(const std::string& path) const {
    std::vector<double> out;
    auto t = rt::tables::Table::open(path);
    const int key = t->fieldIndex("SUBST");
    t->scan([&](int64_t, const rt::tables::Record& r) {
      const auto& k = r[static_cast<std::size_t>(key)];
      out.push_back(k.isNull() ? -1 : k.asFloat());
      return true;
    });
    return out;
  }

 private:
  // True only when the constructor made FormSelect.
  bool ownSelect_ = false;
};

}  // namespace prep::testing
