/*
 * Rebuilds derived work tables of a database folder: the substance table, the 2TP groups and the
 * list of sources with equal data. Each builder reads its input into memory and computes there,
 * then hands ReplaceTable a callback that fills the new file through Writer, so a failed read or
 * calculation comes before any replacement. The two builders based on queries turn an exception
 * into false, while BuildSameSourcesTable lets it reach the caller. OpenInterNDI joins the
 * staleness check, the rebuild and the opening, and attaches the handlers that show group codes as
 * texts.
 */
#include "common/worktables.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>

#include "common/layouts.h"
#include "common/replacetable.h"
#include "common/sqltext.h"
#include "common/values.h"
#include "runtime/data/query.h"
#include "runtime/data/table.h"
#include "runtime/paths/paths.h"
#include "runtime/tables/table.h"
#include "runtime/text/strings.h"

namespace common {

namespace fs = std::filesystem;
namespace tb = rt::tables;
using tb::Record;
using tb::Value;
using tb::ValueKind;

namespace {

// The rows of a query text run in the database folder, the reference bases
// named by their placeholders.
struct QueryRows {
  std::vector<std::string> names;
  std::vector<Record> rows;
  std::size_t column(const std::string& name) const {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (rt::text::equalsNoCase(names[i], name)) return i;
    throw tb::TableError("Field '" + name + "' not found");
  }
};

// The text is taken by value, so the placeholders are replaced in a private copy. Names and rows
// are copied out before the query closes, and the result does not depend on it afterwards.
QueryRows runQuery(const std::string& dbPath, const std::string& nsiPath, std::string sql) {
  ReplaceInSQL(sql, "PDK_BASE_FILE", TableReference(nsiPath + "\\PDK.DBF"));
  ReplaceInSQL(sql, "OBLIK_BASE_FILE", TableReference(nsiPath + "\\OBLIK.DBF"));
  rt::data::Query q;
  q.SetDatabaseName(dbPath);
  q.SQL.SetText(sql);
  q.Open();
  QueryRows out;
  for (int i = 0; i < q.FieldCount(); ++i) out.names.push_back(q.Fields(i).FieldName());
  for (q.First(); !q.Eof(); q.Next()) {
    Record r;
    r.reserve(out.names.size());
    for (int i = 0; i < q.FieldCount(); ++i) r.push_back(q.Fields(i).Value());
    out.rows.push_back(std::move(r));
  }
  q.Close();
  return out;
}

// Writes records given by field name into a new table file.
class Writer {
 public:
  // Opens a table and does not create one: the file must already be at the path with its fields,
  // as it is inside a ReplaceTable callback.
  explicit Writer(const std::string& path) : table_(tb::Table::open(path, tb::OpenMode::ReadWrite)) {}
  std::size_t column(const std::string& name) const {
    const int i = table_->fieldIndex(name);
    if (i < 0) throw tb::TableError(table_->path() + ": Field '" + name + "' not found");
    return static_cast<std::size_t>(i);
  }
  Record blank() const { return Record(table_->fields().size()); }
  // Integers and floats are converted to the kind of the column; a value of another mismatched
  // kind passes through as it is.
  void set(Record& r, std::size_t column, const Value& v) const {
    r[column] = ConvertForField(v, table_->fields()[column].type);
  }
  void append(const Record& r) { table_->append(r); }

 private:
  std::unique_ptr<tb::Table> table_;
};

// Null and text both count as 0, so a caller that must tell empty from zero tests for null first,
// as BuildTable2tp does with GR_OBLIK.
double numberOf(const Value& v) {
  if (v.kind() == ValueKind::Float) return v.asFloat();
  if (v.kind() == ValueKind::Integer) return static_cast<double>(v.asInteger());
  return 0;
}

// The error_code form of last_write_time makes a missing or unreadable file an empty result and
// not an exception.
std::optional<fs::file_time_type> modified(const std::string& spelled) {
  std::error_code ec;
  const auto t = fs::last_write_time(rt::os::resolvePath(spelled), ec);
  if (ec) return std::nullopt;
  return t;
}

// The position is the code: the first text is 1, the fifth is 5. Reordering would give stored
// codes another meaning. StandardGroupCode compares byte for byte, so the double space and the
// Latin letter count as well.
constexpr std::array<const char*, 5> kStandardGroups = {
    "Cуспендовані тверді частинки недиференційовані за складом",  // the first letter is the Latin C
    "Суспендовані тверді частинки ( мікрочастинки та волокна)",
    "Канцерогенні речовини",
    "Пароподібні  та газоподібні неорганічні сполуки",
    "Органічні сполуки",
};

}  // namespace

// --- intNDI.db ---------------------------------------------------------------

bool BuildInterNDI(const std::string& dbPath, const std::string& nsiPath) {
  // These names serve both sides: the query result and the layout of the table must each have all
  // of them, or the build fails.
  static const char* const kCopied[] = {"SUBST",    "NAME_SUBST", "PDK",     "KOEF",     "CLASS",
                                        "M_SUM_GS", "M_SUM_TG",   "H_SP",    "MS_PDK_H", "KONTROL",
                                        "P_RASCH",  "GR_OBLIK",   "POROG"};
  try {
    // The left joins keep a substance that the reference bases do not know; its GR_OBLIK and POROG
    // are then null.
    const QueryRows src = runQuery(dbPath, nsiPath, R"(SELECT S.SUBST, S.NAME_SUBST, S.PDK, S.KOEF, S.CLASS,
  S.M_SUM_GS, S.M_SUM_TG, S.H_SP, S.MS_PDK_H, S.KONTROL, S.P_RASCH, P.GR_OBLIK, O.POROG
FROM "SUBSTAN.DBF" S
LEFT JOIN PDK_BASE_FILE P ON P.PDK_CODE = S.SUBST
LEFT JOIN OBLIK_BASE_FILE O ON O.GR_OBLIK = P.GR_OBLIK
ORDER BY S.SUBST)");
    std::vector<std::size_t> from;
    for (const char* n : kCopied) from.push_back(src.column(n));
    ReplaceTable(dbPath, kInterNdiTable, GetLayout(kInterNdiTable).fieldDefs(), [&](const std::string& path) {
      Writer out(path);
      // Positions are looked up once for all rows and run parallel to those in from. Layout fields
      // outside kCopied stay as blank() made them.
      std::vector<std::size_t> to;
      for (const char* n : kCopied) to.push_back(out.column(n));
      for (const auto& row : src.rows) {
        Record r = out.blank();
        for (std::size_t i = 0; i < to.size(); ++i) out.set(r, to[i], row[from[i]]);
        out.append(r);
      }
    });
    return true;
  } catch (...) {
    return false;
  }
}

// Going by time, only SUBSTAN.DBF counts: a newer PDK.DBF or OBLIK.DBF alone does not make the
// table outdated.
bool InterNDIOutdated(const std::string& dbPath) {
  const std::string spelled = dbPath + "\\" + kInterNdiTable;
  const std::string path = rt::os::resolvePath(spelled);
  if (!tb::Table::exists(path)) return true;
  try {
    const auto existing = tb::Table::readFields(path);
    // A table made from a layout with fewer fields is rebuilt. Extra fields and differing types
    // are not noticed here.
    for (const auto& f : GetLayout(kInterNdiTable).fields) {
      const bool present = std::any_of(existing.begin(), existing.end(), [&](const tb::FieldDef& e) {
        return rt::text::equalsNoCase(e.name, f.name);
      });
      if (!present) return true;
    }
  } catch (const std::exception&) {
    return true;
  }
  const auto substances = modified(dbPath + "\\SUBSTAN.DBF");
  const auto table = modified(spelled);
  // Equal times count as current, and so does a time that cannot be read, for example when
  // SUBSTAN.DBF is missing.
  return substances && table && *substances > *table;
}

bool OpenInterNDI(rt::data::Table& table, const std::string& dbPath, const std::string& nsiPath) {
  try {
    // The table has to be closed before it gets another name and before BuildInterNDI replaces the
    // file under it.
    if (table.Active()) table.Close();
    table.SetDatabaseName(dbPath);
    table.SetTableName(kInterNdiTable);
    // A stale table whose rebuild fails is still the table the previous
    // runs read; only a missing one (or one that does not open) fails.
    if (InterNDIOutdated(dbPath)) BuildInterNDI(dbPath, nsiPath);
    table.Open();
    // A missing field throws after the table is already open, which is why the handler below
    // closes it again.
    rt::data::Field& group = table.FieldByName("TYPE_GR_SUBST");
    group.OnGetText = InterNDITypeGrSubstGetText;
    group.OnSetText = InterNDITypeGrSubstSetText;
    return true;
  } catch (...) {
    // Closing can throw as well; that is swallowed so the caller sees just false.
    try {
      if (table.Active()) table.Close();
    } catch (...) {
    }
    return false;
  }
}

std::string StandardGroupName(long long code) {
  // The range is checked before the code becomes an index, so 0, negative codes and 6 give an
  // empty text.
  if (code < 1 || code > static_cast<long long>(kStandardGroups.size())) return {};
  return kStandardGroups[static_cast<std::size_t>(code - 1)];
}

int StandardGroupCode(std::string_view name) {
  for (std::size_t i = 0; i < kStandardGroups.size(); ++i)
    if (name == kStandardGroups[i]) return static_cast<int>(i + 1);
  // No group has the code 0, so callers can use it as "not found".
  return 0;
}

void InterNDITypeGrSubstGetText(rt::data::Field& field, std::string& text, bool) {
  text = field.IsNull() ? std::string() : StandardGroupName(field.AsInteger());
}

void InterNDITypeGrSubstSetText(rt::data::Field& field, const std::string& text) {
  // A text outside the five, the empty one included, leaves the field as it was, so this handler
  // cannot clear a code.
  if (const int code = StandardGroupCode(text)) field.SetAsInteger(code);
}

// --- 2TP.DB ------------------------------------------------------------------

namespace {

// A name split at its first " / ": the trimmed part before it, and the
// trimmed part after it when the name splits into exactly two parts.
std::pair<std::string, std::optional<std::string>> splitBilingual(const std::string& name) {
  constexpr std::string_view kSeparator = " / ";
  const std::size_t at = name.find(kSeparator);
  if (at == std::string::npos) return {rt::text::trim(name), std::nullopt};
  const std::string rest = name.substr(at + kSeparator.size());
  // With a second separator the split is ambiguous, so "A / B / C" gives "A" and no second part.
  if (rest.find(kSeparator) != std::string::npos) return {rt::text::trim(name.substr(0, at)), std::nullopt};
  return {rt::text::trim(name.substr(0, at)), rt::text::trim(rest)};
}

}  // namespace

std::string GroupName2tp(const std::string& groupName, const std::vector<std::string>& substanceNames) {
  // A lone substance keeps its whole name, with the separator if it has one.
  if (substanceNames.size() == 1) return substanceNames.front();
  if (substanceNames.empty()) return groupName;
  std::vector<std::string> first, second;
  std::string previous;
  for (const auto& name : substanceNames) {
    auto [a, b] = splitBilingual(name);
    first.push_back(a);
    // A name without a second part repeats the last one seen: "X / Y" and "Z" give Y and Y, and
    // the group is named Y. If the first name has none, its entry is empty and the second parts
    // cannot name the group.
    if (b) previous = *b;
    second.push_back(previous);
  }
  auto allEqual = [](const std::vector<std::string>& parts) {
    return std::all_of(parts.begin(), parts.end(), [&](const std::string& p) { return p == parts.front(); });
  };
  // The first parts have precedence over the second. Parts that are all empty are equal too, so
  // the emptiness test keeps the group from getting an empty name.
  if (!first.front().empty() && allEqual(first)) return first.front();
  if (!second.front().empty() && allEqual(second)) return second.front();
  return groupName;
}

bool BuildTable2tp(const std::string& dbPath, const std::string& nsiPath) {
  try {
    // The order matters: the loop below compares a row only with the last group, so rows of one
    // code must be adjacent.
    const QueryRows src = runQuery(dbPath, nsiPath, R"(SELECT S.SUBST, S.NAME_SUBST, O.GR_OBLIK, O.NAME_UKR
FROM "DOZVIL\SUB.DB" S
LEFT JOIN OBLIK_BASE_FILE O ON O.GR_OBLIK = S.GR_OBLIK
ORDER BY O.GR_OBLIK, S.SUBST)");
    const std::size_t subst = src.column("SUBST"), name = src.column("NAME_SUBST"), group = src.column("GR_OBLIK"),
                      groupName = src.column("NAME_UKR");
    struct Group {
      double key = 0;
      Value code;   // the 2-TP code, empty for a substance without one
      Value subst;  // the substance of a group of one
      std::string name;
      std::vector<std::string> substances;
    };
    std::vector<Group> groups;
    for (const auto& row : src.rows) {
      const bool coded = !row[group].isNull();
      // Code 3 gives the key 300000, and substance 301 without a code gives 301. Codes from 1 up
      // therefore stay apart from substance numbers below 100000.
      const double key = coded ? numberOf(row[group]) * 100000
                               : static_cast<double>(static_cast<long long>(numberOf(row[subst])));
      const std::string substanceName = row[name].kind() == ValueKind::String ? row[name].asString() : std::string();
      if (groups.empty() || groups.back().key != key) {
        Group g;
        g.key = key;
        g.code = coded ? row[group] : Value::null();
        g.subst = row[subst];
        g.name = coded ? (row[groupName].kind() == ValueKind::String ? row[groupName].asString() : std::string())
                       : substanceName;
        groups.push_back(std::move(g));
      } else {
        // Cleared at the second row and not set again, so SUBST remains only for a group with a
        // single row.
        groups.back().subst = Value::null();
      }
      groups.back().substances.push_back(substanceName);
    }
    ReplaceTable(dbPath, "2TP.DB", GetLayout("2TP.DB").fieldDefs(), [&](const std::string& path) {
      Writer out(path);
      const std::size_t cSubst = out.column("SUBST"), cGroup = out.column("GR_OBLIK"), cKey = out.column("GR_OBLIK_G"),
                        cName = out.column("NAME_OBLIK"), cList = out.column("NAME_OBLIK_M");
      for (const auto& g : groups) {
        // The group name comes first, then each substance after an exclamation mark: group G with
        // A and B gives "G!A!B", and a substance A without a code gives "A!A".
        std::string list = g.name;
        for (const auto& s : g.substances) list += "!" + s;
        Record r = out.blank();
        out.set(r, cSubst, g.subst);
        out.set(r, cGroup, g.code);
        out.set(r, cKey, Value::real(g.key));
        out.set(r, cName, Value::string(GroupName2tp(g.name, g.substances)));
        out.set(r, cList, Value::string(list));
        out.append(r);
      }
    });
    return true;
  } catch (...) {
    return false;
  }
}

// --- DOZVIL\TSAME.DB -----------------------------------------------------------

namespace {

// Orders values of one column: empty first, then numbers, dates, texts.
int rank(const Value& v) {
  // Integer and float share a rank, so compare() weighs them by number and 5 equals 5.0.
  switch (v.kind()) {
    case ValueKind::Null: return 0;
    case ValueKind::Integer:
    case ValueKind::Float: return 1;
    case ValueKind::Date: return 2;
    case ValueKind::DateTime: return 3;
    case ValueKind::String: return 4;
    default: return 5;
  }
}

// Returns -1, 0 or 1. Values of different ranks are ordered by rank alone, so the typed getters
// below are reached only when both values have the matching kind.
int compare(const Value& a, const Value& b) {
  const int ra = rank(a), rb = rank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  switch (ra) {
    case 1: {
      const double x = numberOf(a), y = numberOf(b);
      return x < y ? -1 : (y < x ? 1 : 0);
    }
    case 2: return a.asDate() < b.asDate() ? -1 : (b.asDate() < a.asDate() ? 1 : 0);
    case 3: return a.asDateTime() < b.asDateTime() ? -1 : (b.asDateTime() < a.asDateTime() ? 1 : 0);
    case 4: return a.asString().compare(b.asString()) < 0 ? -1 : (a.asString() == b.asString() ? 0 : 1);
    case 5: return a == b ? 0 : (a.kind() < b.kind() ? -1 : 1);
    // Two nulls are equal, so sources whose rows have the same fields empty can still be alike.
    default: return 0;
  }
}

struct ValueLess {
  bool operator()(const Value& a, const Value& b) const { return compare(a, b) < 0; }
};

// What of one T9X row makes sources alike: SUBST, GR_OBLIK, MG_M3, NORM_MG,
// TEND, and GS where MG_M3 or NORM_MG is empty.
using RowKey = std::array<Value, 6>;
struct RowsLess {
  bool operator()(const std::vector<RowKey>& a, const std::vector<RowKey>& b) const {
    // A list that is the beginning of a longer one sorts before it and is not equal to it, so a
    // source with one row more falls into another group.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](const RowKey& x, const RowKey& y) {
      for (std::size_t i = 0; i < x.size(); ++i)
        if (const int c = compare(x[i], y[i])) return c < 0;
      return false;
    });
  }
};

}  // namespace

// Gives each source of T9X.DB a base source. In mode 0 a source is its own base; in any other
// mode, sources with equal row lists share the first of them. If sources 1 and 3 are alike and 2
// differs, the pairs are (1,1), (3,1), (2,2).
void BuildSameSourcesTable(const std::string& dbPath, int t92sMode) {
  const std::string dozvil = dbPath + "\\DOZVIL";
  auto t9x = tb::Table::open(rt::os::resolvePath(dozvil + "\\T9X.DB"));
  auto column = [&](const char* name) {
    const int i = t9x->fieldIndex(name);
    if (i < 0) throw tb::TableError(t9x->path() + ": Field '" + std::string(name) + "' not found");
    return static_cast<std::size_t>(i);
  };
  const std::size_t istochn = column("ISTOCHN"), subst = column("SUBST"), group = column("GR_OBLIK"),
                    mg = column("MG_M3"), gs = column("GS"), norm = column("NORM_MG"), tend = column("TEND");
  // The rows of each source in SUBST order; rows of one substance keep
  // the table's order.
  std::map<Value, std::vector<Record>, ValueLess> sources;
  t9x->scan([&](int64_t, const Record& r) {
    sources[r[istochn]].push_back(r);
    return true;
  });
  // The rows are held as copies by now. The column lambda refers to this table and must not be
  // called after the reset.
  t9x.reset();
  // Row lists are compared by position, so without this sort two sources listing the same
  // substances in a different order would not match.
  for (auto& [source, rows] : sources)
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const Record& a, const Record& b) { return compare(a[subst], b[subst]) < 0; });

  std::vector<std::pair<Value, Value>> written;  // (ISTOCHN, ISTOCHN_BASE)
  if (t92sMode == 0) {
    for (const auto& entry : sources) written.emplace_back(entry.first, entry.first);
  } else {
    std::vector<std::pair<Value, std::vector<RowKey>>> keys;
    for (const auto& [source, rows] : sources) {
      std::vector<RowKey> key;
      for (const auto& r : rows) {
        // With MG_M3 and NORM_MG both filled, GS is replaced by null, and sources with GS 5 and 7
        // can still be alike.
        const bool massFlow = r[mg].isNull() || r[norm].isNull();
        key.push_back({r[subst], r[group], r[mg], r[norm], r[tend], massFlow ? r[gs] : Value::null()});
      }
      keys.emplace_back(source, std::move(key));
    }
    // Each distinct row list with the sources that have it, in source order.
    std::map<std::vector<RowKey>, std::vector<Value>, RowsLess> groups;
    // The keys follow the order of the sources map, so the front of each member list is its lowest
    // source and becomes the base.
    for (const auto& [source, key] : keys) groups[key].push_back(source);
    for (const auto& [source, key] : keys) {
      const std::vector<Value>& members = groups[key];
      if (compare(members.front(), source) != 0) continue;  // written with its base
      for (const auto& m : members) written.emplace_back(m, source);
    }
  }
  // Without rows in T9X.DB the pair list is empty, and the table is still replaced, by one with no
  // rows.
  ReplaceTable(dozvil, "TSAME.DB", GetLayout("TSAME.DB").fieldDefs(), [&](const std::string& path) {
    Writer out(path);
    const std::size_t cSource = out.column("ISTOCHN"), cBase = out.column("ISTOCHN_BASE");
    for (const auto& [source, base] : written) {
      Record r = out.blank();
      out.set(r, cSource, source);
      out.set(r, cBase, base);
      out.append(r);
    }
  });
}

}  // namespace common
