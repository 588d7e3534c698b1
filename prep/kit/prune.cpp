/*
 * Prunes a database in a cascade keyed first by site number, then by the source of each removed
 * ISTOCHN.DBF row, then by the unit type of a removed IST_V_GO.DBF row. KeepOneSite resets the
 * run's state, checks the tables and starts the chain, in which Sos to Sos2 each end by calling
 * the next step. Sos3 drives Sos4 to Sos12 per source, and Sos12 calls Sos13. The steps share
 * three table holders, so a nested step can reopen its own table while its caller is still
 * scanning another. All comparisons are made on text from FieldText.
 */
#include "prep/kit/prune.h"

#include <vector>

#include "prep/kit/fileops.h"
#include "runtime/tables/table.h"

namespace prep {

using rt::tables::OpenMode;
using rt::tables::Table;
using rt::tables::TableError;
using rt::tables::Value;
using rt::tables::ValueKind;

namespace {

// Every table the run writes, with the fields it compares or reads.
struct PrunedTable {
  // Relative to the database folder. The same string is the key in present_, so it must match the
  // spelling used by the steps exactly.
  const char* relative;
  std::vector<const char*> fields;
};
// A step whose table is missing from this list does nothing, because present() answers false for
// it. A new step therefore needs its table and fields added here.
const PrunedTable kPrunedTables[] = {
    {"DOZVIL\\PRPL.DB", {"PROMPL"}},
    {"PROM_PL.DBF", {"PROM_PL"}},
    {"IST_VID.DBF", {"PROM_PL"}},
    {"ISTOCHN.DBF", {"PROM_PL", "ISTOCHN"}},
    {"DOZVIL\\VIBR.DB", {"ISTOCHN"}},
    {"DOZVIL\\VIBRS.DB", {"ISTOCHN"}},
    {"SOSTAV.DBF", {"ISTOCHN"}},
    {"SOST_VID.DBF", {"ISTOCHN"}},
    {"EFF_GOU.DBF", {"ISTOCHN"}},
    {"IST_Z_I.DBF", {"Z_IST"}},
    {"IST_Z_V.DBF", {"Z_IST"}},
    {"DOZVIL\\CTRL.DB", {"ISTOCHN"}},
    {"IST_V_GO.DBF", {"ISTOCHN", "CODE_GOU"}},
    {"SPIS_PG.DBF", {"CODE_GOU"}},
};

}  // namespace

// Defined here and not in the header, which merely declares Table: destroying the unique_ptr
// members needs the complete type.
TFormVib_Vir2::TFormVib_Vir2() = default;
TFormVib_Vir2::~TFormVib_Vir2() = default;

// Brings numeric and text columns to one form, so an integer 12 equals a kept number "12". The
// comparison is exact and nothing is trimmed. A null gives "" and so differs from any non-empty
// number. The whole record is read on each call, and a field index out of range throws from at().
std::string TFormVib_Vir2::FieldText(Table& table, int field, int64_t row) {
  const Value v = table.read(row).at(static_cast<std::size_t>(field));
  switch (v.kind()) {
    case ValueKind::Null: return {};
    case ValueKind::String: return v.asString();
    case ValueKind::Float: return rt::tables::numberText(v.asFloat());
    case ValueKind::Integer: return std::to_string(v.asInteger());
    case ValueKind::Logical: return v.asLogical() ? "True" : "False";
    default: return {};  // dates, times and bytes never hold a site or source number
  }
}

// The field's position comes back through index, which the callers use for reading rows. A missing
// field throws, so on return index is zero or more.
std::unique_ptr<Table> TFormVib_Vir2::openTable(const std::string& relative, const std::string& field, int& index) {
  const std::string spelled = folder_ + relative;
  auto t = Table::open(RealPath(spelled), OpenMode::ReadWrite);
  index = t->fieldIndex(field);
  if (index < 0) throw TableError(spelled + ": field '" + field + "' not found");
  return t;
}

// Faults are collected over the whole list before throwing, so one refusal reports them together.
// present_ is filled even for a faulty table, but the throw then keeps the steps from running.
void TFormVib_Vir2::checkTables() {
  present_.clear();
  std::string problems;
  for (const PrunedTable& t : kPrunedTables) {
    const std::string path = RealPath(folder_ + t.relative);
    if (!Table::exists(path)) continue;
    present_.insert(t.relative);
    std::string problem;
    try {
      auto table = Table::open(path, OpenMode::ReadWrite);
      for (const char* field : t.fields)
        if (table->fieldIndex(field) < 0) problem += (problem.empty() ? "" : ", ") + std::string("немає поля ") + field;
      // The key test runs when no field is missing, so a table is reported either for its fields
      // or for its key.
      if (problem.empty() && table->keyFieldCount() > 0) problem = "таблиця з ключем, рядки з неї не видаляються";
    } catch (const std::exception& e) {
      // An exception replaces what was noted for this table and the loop goes on to the next one.
      problem = std::string("не відкривається для запису (") + e.what() + ")";
    }
    if (!problem.empty()) problems += (problems.empty() ? "" : "\n") + std::string(t.relative) + ": " + problem;
  }
  if (!problems.empty()) throw KeepOneSiteRefused(problems);
}

// The old table in the holder is closed first, even when the new one does not exist. The row count
// is taken once, and row advances past kept rows alone, because after a removal the next row
// stands at the same position. Keeping "1" among sites 1, 2, 2, 1: row 0 stays, row 1 is removed
// twice, and the last record, now at row 1, stays.
void TFormVib_Vir2::deleteMatching(std::unique_ptr<Table>& table, const std::string& relative,
                                   const std::string& field, const std::string& value, bool deleteEqual) {
  table.reset();
  if (!present(relative)) return;
  int index = -1;
  table = openTable(relative, field, index);
  const int64_t n = table->recordCount();
  int64_t row = 0;
  for (int64_t k = 0; k < n; ++k) {
    const bool equal = FieldText(*table, index, row) == value;
    // With deleteEqual false this removes the rows that differ, which is how the site steps keep
    // one site; the source steps pass true.
    if (equal == deleteEqual)
      table->removeRow(row);
    else
      ++row;
  }
}

// The sets and the flag are cleared so that one object can serve several runs. checkTables must
// come before Sos, since it fills present_, without which the steps pass over their tables.
void TFormVib_Vir2::KeepOneSite(const std::string& Folder, const std::string& Number, const std::string& /*Name*/) {
  folder_ = Folder;
  if (folder_.empty() || (folder_.back() != '\\' && folder_.back() != '/')) folder_ += "\\";
  number_ = Number;
  usedUnitTypes_.clear();
  removedSources_.clear();
  unitTypesKnown_ = false;
  checkTables();
  Sos();
}

void TFormVib_Vir2::Sos() {
  deleteMatching(TableAll, "DOZVIL\\PRPL.DB", "PROMPL", number_, false);
  Sos1();
}

void TFormVib_Vir2::Sos1() {
  deleteMatching(TableAll, "PROM_PL.DBF", "PROM_PL", number_, false);
  Sos2();
}

void TFormVib_Vir2::Sos2() {
  deleteMatching(TableAll, "IST_VID.DBF", "PROM_PL", number_, false);
  Sos3();
}

// Works in two passes: the first collects the sources to be removed, the second deletes their
// companion rows and then the source row.
void TFormVib_Vir2::Sos3() {
  TableAll.reset();
  if (!present("ISTOCHN.DBF")) return;
  int site = -1;
  TableAll = openTable("ISTOCHN.DBF", "PROM_PL", site);
  const int source = TableAll->fieldIndex("ISTOCHN");
  if (source < 0) throw TableError(folder_ + "ISTOCHN.DBF: field 'ISTOCHN' not found");
  const int64_t n = TableAll->recordCount();
  // The set must be complete before the first Sos12 call, which decides from it which unit types
  // stay in use. Filled row by row, it would let a source due for removal later still count as a
  // user of its type.
  for (int64_t row = 0; row < n; ++row)
    if (FieldText(*TableAll, site, row) != number_) removedSources_.insert(FieldText(*TableAll, source, row));
  int64_t row = 0;
  for (int64_t k = 0; k < n; ++k) {
    if (FieldText(*TableAll, site, row) == number_) {
      ++row;
      continue;
    }
    Sos4(FieldText(*TableAll, source, row));
    Sos5(FieldText(*TableAll, source, row));
    Sos6(FieldText(*TableAll, source, row));
    Sos7(FieldText(*TableAll, source, row));
    Sos8(FieldText(*TableAll, source, row));
    Sos9(FieldText(*TableAll, source, row));
    Sos10(FieldText(*TableAll, source, row));
    Sos11(FieldText(*TableAll, source, row));
    Sos12(FieldText(*TableAll, source, row));
    // The source row goes after its companions. If one of the steps throws, the row is still
    // there, and a new run finds the source again.
    TableAll->removeRow(row);
  }
}

void TFormVib_Vir2::Sos4(const std::string& source) { deleteMatching(TableDel, "DOZVIL\\VIBR.DB", "ISTOCHN", source, true); }
void TFormVib_Vir2::Sos5(const std::string& source) { deleteMatching(TableDel, "DOZVIL\\VIBRS.DB", "ISTOCHN", source, true); }
void TFormVib_Vir2::Sos6(const std::string& source) { deleteMatching(TableDel, "SOSTAV.DBF", "ISTOCHN", source, true); }
void TFormVib_Vir2::Sos7(const std::string& source) { deleteMatching(TableDel, "SOST_VID.DBF", "ISTOCHN", source, true); }
void TFormVib_Vir2::Sos8(const std::string& source) { deleteMatching(TableDel, "EFF_GOU.DBF", "ISTOCHN", source, true); }
void TFormVib_Vir2::Sos9(const std::string& source) { deleteMatching(TableDel, "IST_Z_I.DBF", "Z_IST", source, true); }
void TFormVib_Vir2::Sos10(const std::string& source) { deleteMatching(TableDel, "IST_Z_V.DBF", "Z_IST", source, true); }
void TFormVib_Vir2::Sos11(const std::string& source) { deleteMatching(TableDel, "DOZVIL\\CTRL.DB", "ISTOCHN", source, true); }

// The unit types that units staying in IST_V_GO.DBF use: those of every row
// whose source is not removed. Read once per run, before the first unit
// row is deleted.
void TFormVib_Vir2::collectUsedUnitTypes() {
  // Set before the table is looked for, so a missing table is not tried again for the next source.
  unitTypesKnown_ = true;
  if (!present("IST_V_GO.DBF")) return;
  int source = -1;
  auto t = openTable("IST_V_GO.DBF", "ISTOCHN", source);
  const int unitType = t->fieldIndex("CODE_GOU");
  if (unitType < 0) throw TableError(folder_ + "IST_V_GO.DBF: field 'CODE_GOU' not found");
  const int64_t n = t->recordCount();
  // With S1 removed and S2 staying, units S1/A, S1/B and S2/B give the set {B}: A may leave
  // SPIS_PG.DBF, B may not.
  for (int64_t row = 0; row < n; ++row)
    if (!removedSources_.count(FieldText(*t, source, row))) usedUnitTypes_.insert(FieldText(*t, unitType, row));
}

// Scans like deleteMatching but must read each unit's type before its row is gone. Two removed
// units of one type call Sos13 twice, and the second call finds nothing to delete.
void TFormVib_Vir2::Sos12(const std::string& source) {
  if (!unitTypesKnown_) collectUsedUnitTypes();
  TableDel.reset();
  if (!present("IST_V_GO.DBF")) return;
  int index = -1;
  TableDel = openTable("IST_V_GO.DBF", "ISTOCHN", index);
  const int unitType = TableDel->fieldIndex("CODE_GOU");
  if (unitType < 0) throw TableError(folder_ + "IST_V_GO.DBF: field 'CODE_GOU' not found");
  const int64_t n = TableDel->recordCount();
  int64_t row = 0;
  for (int64_t k = 0; k < n; ++k) {
    if (FieldText(*TableDel, index, row) != source) {
      ++row;
      continue;
    }
    const std::string type = FieldText(*TableDel, unitType, row);
    if (!usedUnitTypes_.count(type)) Sos13(type);
    TableDel->removeRow(row);
  }
}

void TFormVib_Vir2::Sos13(const std::string& unitType) {
  deleteMatching(TableGOU, "SPIS_PG.DBF", "CODE_GOU", unitType, true);
}

}  // namespace prep
