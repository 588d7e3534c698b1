/*
 * Works out which part of its vent system's total each source contributes per substance, and
 * stores the result in derived tables. Both builders take the same path: read the source tables
 * into memory, sum the weighed column by VENT and SUBST, lay out rows with the taken columns first
 * and the computed ones last, sort them, let computeShares fill the shares and writeShares replace
 * the table. The sums must be complete before computeShares runs, because it only looks them up.
 */
#include "common/ventshares.h"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "common/layouts.h"
#include "common/replacetable.h"
#include "common/values.h"
#include "runtime/paths/paths.h"
#include "runtime/tables/table.h"
#include "runtime/text/strings.h"

namespace common {
namespace {

using rt::tables::FieldDef;
using rt::tables::Record;
using rt::tables::Table;
using rt::tables::TableError;
using rt::tables::Value;
using rt::tables::ValueKind;

// A number as the shares read it: empty (or not a number) is 0.
double asNumber(const Value& v) {
  if (v.kind() == ValueKind::Float) return v.asFloat();
  if (v.kind() == ValueKind::Integer) return static_cast<double>(v.asInteger());
  return 0;
}

// The grouping key of a sum: null sorts first and forms its own group.
struct Key {
  std::optional<double> vent, subst;
  friend bool operator<(const Key& a, const Key& b) { return std::tie(a.vent, a.subst) < std::tie(b.vent, b.subst); }
};
std::optional<double> keyPart(const Value& v) {
  if (v.kind() == ValueKind::Float) return v.asFloat();
  if (v.kind() == ValueKind::Integer) return static_cast<double>(v.asInteger());
  return std::nullopt;
}

struct Rows {
  std::vector<FieldDef> fields;
  std::vector<Record> rows;
  // Ignores case and takes the first match. A missing field throws, and the builders look up their
  // columns before writing, so the replacement has not begun by then.
  int column(const std::string& name) const {
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (rt::text::toUpper(fields[i].name) == rt::text::toUpper(name)) return static_cast<int>(i);
    throw TableError("Field '" + name + "' not found");
  }
};

Rows readAll(const std::string& dbPath, const std::string& name) {
  std::string path = rt::os::resolvePath(dbPath + "\\" + name);
  auto t = Table::open(path, rt::tables::OpenMode::ReadOnly);
  Rows r;
  r.fields = t->fields();
  // The records are copied, so the source table is no longer open when the shares are written.
  t->scan([&](int64_t, const Record& rec) {
    r.rows.push_back(rec);
    return true;
  });
  return r;
}

// Orders rows by ISTOCHN, SUBST (nulls first), keeping the file order of ties.
void orderBySourceAndSubstance(std::vector<Record>& rows, int istochn, int subst) {
  std::stable_sort(rows.begin(), rows.end(), [&](const Record& a, const Record& b) {
    return std::make_tuple(keyPart(a[istochn]), keyPart(a[subst])) < std::make_tuple(keyPart(b[istochn]), keyPart(b[subst]));
  });
}

// Writes the rows into the table made anew from its layout: its fields are
// filled from the source values of the same name.
void writeShares(const std::string& dbPath, const std::string& table, const std::vector<std::string>& names,
                 const std::vector<Record>& rows) {
  const std::vector<FieldDef> dest = GetLayout(table).fieldDefs();
  ReplaceTable(dbPath, table, dest, [&](const std::string& path) {
    auto t = Table::open(path, rt::tables::OpenMode::ReadWrite);
    for (const auto& src : rows) {
      Record out(dest.size());
      for (std::size_t i = 0; i < dest.size(); ++i) {
        // Names are compared exactly here, unlike in Rows::column, so an entry of names must be
        // spelled as in the layout for its value to be carried over.
        auto at = std::find(names.begin(), names.end(), dest[i].name);
        if (at != names.end()) out[i] = ConvertForField(src[at - names.begin()], dest[i].type);
      }
      t->append(out);
    }
  });
}

// Fills ICOUNT and VENT_PART of prepared rows (columns in `names`), the share
// of `base` in its group.
void computeShares(std::vector<Record>& rows, const std::vector<std::string>& names, const std::string& base,
                   const std::map<Key, double>& sums) {
  // A name that is not in the list would give an index past the end of the row, so callers must
  // list the six columns used here, the base column among them.
  auto col = [&](const std::string& n) { return static_cast<int>(std::find(names.begin(), names.end(), n) - names.begin()); };
  int vent = col("VENT"), subst = col("SUBST"), istochn = col("ISTOCHN"), b = col(base), icount = col("ICOUNT"),
      part = col("VENT_PART");
  for (auto& r : rows) {
    Key k{keyPart(r[vent]), keyPart(r[subst])};
    // The sums also hold groups with a null part, but those are not looked up: a row without VENT
    // or SUBST gets an empty ICOUNT.
    auto found = (k.vent && k.subst) ? sums.find(k) : sums.end();
    r[icount] = found != sums.end() ? Value::real(found->second) : Value::null();
    double total = asNumber(r[icount]);
    // Two sources with 3 and 1 in one group give ICOUNT 4 and shares 0.75 and 0.25. A zero or
    // empty total gives the share 1 and avoids the division.
    r[part] = Value::real(total != 0 ? asNumber(r[b]) / total : 1.0);
    // A source with an empty or zero VENT becomes a vent system of its own: source 12 gets VENT
    // 10012 and the share 1. This has to follow the lookup above, which needs the VENT the sums
    // were keyed by.
    if (asNumber(r[vent]) == 0) {
      r[vent] = Value::real(asNumber(r[istochn]) + 10000);
      r[part] = Value::real(1.0);
    }
  }
}

// The rows of a table whose key column holds a given source number, in
// file order: SameKeyValue of two non-null keys, looked up by the number
// when every key is a number or null, else by comparing with every row.
class SourceRows {
 public:
  // Keeps a reference to the rows and stores positions in them, so the vector must outlive this
  // object and stay unchanged.
  SourceRows(const std::vector<Record>& rows, int col) : rows_(rows), col_(col) {
    for (std::size_t i = 0; i < rows.size() && indexed_; ++i) {
      const Value& v = rows[i][col];
      if (v.isNull()) continue;
      if (const std::optional<double> d = keyPart(v))
        byNumber_[*d == 0 ? 0.0 : *d].push_back(i);  // (a NaN key equals none)
      else
        indexed_ = false;
    }
    // A single key that is neither number nor null, such as a text, gives up the index for the
    // whole table, and forEach then compares row by row.
    if (!indexed_) byNumber_.clear();
  }

  // Calls f for the matching rows in file order, since positions were added in ascending order. A
  // null key matches nothing, not even a null in the table.
  template <typename F>
  void forEach(const Value& key, F f) const {
    if (key.isNull()) return;
    const std::optional<double> d = keyPart(key);
    if (indexed_ && d) {
      auto it = byNumber_.find(*d == 0 ? 0.0 : *d);
      if (it != byNumber_.end())
        for (std::size_t i : it->second)
          if (SameKeyValue(key, rows_[i][col_])) f(rows_[i]);  // (whole numbers past 2^53 share a double)
      return;
    }
    if (indexed_) return;  // a key of another kind than every row's number
    for (const Record& r : rows_)
      if (!r[col_].isNull() && SameKeyValue(key, r[col_])) f(r);
  }

 private:
  const std::vector<Record>& rows_;
  int col_;
  bool indexed_ = true;
  std::unordered_map<double, std::vector<std::size_t>> byNumber_;
};

}  // namespace

bool BuildVentShares(const std::string& dbPath) {
  try {
    Rows src = readAll(dbPath, "SOST_VID.DBF");
    const std::vector<std::string> taken = {"CITY", "PROM_PL", "ISTOCHN", "VENT", "CODE_PUS", "SUBST",
                                            "MIN_FC", "MAX_FC", "PC", "TR_C", "CODE_METH"};
    std::vector<int> cols;
    for (const auto& n : taken) cols.push_back(src.column(n));
    std::map<Key, double> sums;
    int vent = src.column("VENT"), subst = src.column("SUBST"), maxfc = src.column("MAX_FC");
    // A new group starts at 0, and an empty MAX_FC adds 0 to it.
    for (const auto& r : src.rows) sums[{keyPart(r[vent]), keyPart(r[subst])}] += asNumber(r[maxfc]);
    std::vector<std::string> names = taken;
    names.push_back("ICOUNT");
    names.push_back("VENT_PART");
    std::vector<Record> rows;
    for (const auto& r : src.rows) {
      Record out;
      for (int c : cols) out.push_back(r[c]);
      // Makes room for ICOUNT and VENT_PART, which computeShares fills later.
      out.resize(names.size());
      rows.push_back(std::move(out));
    }
    // Positions 2 and 5 are ISTOCHN and SUBST in the taken list; reordering that list means
    // changing them too.
    orderBySourceAndSubstance(rows, 2, 5);
    computeShares(rows, names, "MAX_FC", sums);
    writeShares(dbPath, "NSOST_VID.DB", names, rows);
    return true;
  } catch (...) {
    return false;
  }
}

bool BuildVentEmissions(const std::string& dbPath, EmissionWeight weight) {
  try {
    const std::vector<std::string> values = {"CITY",   "PROM_PL", "ISTOCHN", "SUBST",   "KOEF",    "VIBR_05",
                                             "VIBR_1", "VIBR_2",  "VIBR_4",  "VIBR_6",  "VIBR_8",  "VIBR_10",
                                             "VIBR_12", "VIBR_14", "VIBR_16", "V_05_TG", "V_F_GS", "VIBR_GOD",
                                             "V_P_GS", "V_P_TG",  "V_R_GS",  "V_R_TG"};
    // The same column feeds the sums and, through computeShares, the numerator; with two different
    // columns the shares of a group would not add up to 1.
    const std::string weighed = weight == EmissionWeight::TonnesPerYear ? "V_05_TG" : "VIBR_05";
    Rows sostav = readAll(dbPath, "SOSTAV.DBF");
    Rows vents = readAll(dbPath, "VENT_S.DBF");
    std::vector<std::string> taken = values;
    taken.push_back("CODE_METOD");
    std::vector<int> cols;
    for (const auto& n : taken) cols.push_back(sostav.column(n));
    int sIst = sostav.column("ISTOCHN"), sSubst = sostav.column("SUBST"), sBase = sostav.column(weighed);
    int vIst = vents.column("ISTOCHN"), vVent = vents.column("VENT");
    // The two lookups serve opposite directions: sostavOf finds the emissions of a listed source
    // for the sums, ventsOf finds the vent systems of an emission row for the output.
    const SourceRows sostavOf(sostav.rows, sIst), ventsOf(vents.rows, vIst);
    // Sums per vent system and substance over the sources the vent table lists.
    std::map<Key, double> sums;
    // A source listed under two vent systems adds its full emission to both totals; it is not
    // divided between them.
    for (const auto& v : vents.rows)
      sostavOf.forEach(v[vIst], [&](const Record& s) { sums[{keyPart(v[vVent]), keyPart(s[sSubst])}] += asNumber(s[sBase]); });
    std::vector<std::string> names = taken;
    names.push_back("VENT");
    names.push_back("ICOUNT");
    names.push_back("VENT_PART");
    std::vector<Record> rows;
    for (const auto& s : sostav.rows) {
      Record base;
      for (int c : cols) base.push_back(s[c]);
      bool listed = false;
      // Each matching vent row gives one output row, so an emission of a source in two vent
      // systems appears twice, with a different VENT.
      ventsOf.forEach(s[sIst], [&](const Record& v) {
        listed = true;
        Record out = base;
        out.push_back(v[vVent]);
        out.resize(names.size());
        rows.push_back(std::move(out));
      });
      // A source without a vent row is kept with an empty VENT, which computeShares then turns
      // into ISTOCHN + 10000 with the share 1.
      if (!listed) {
        base.resize(names.size());
        rows.push_back(std::move(base));
      }
    }
    // Here SUBST stands at position 3, not 5 as in BuildVentShares, because the taken columns
    // differ.
    orderBySourceAndSubstance(rows, 2, 3);
    computeShares(rows, names, weighed, sums);
    writeShares(dbPath, "NSOSTAV.DB", names, rows);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace common
