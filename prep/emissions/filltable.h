// The rule table FILL.DB of the program folder: making it when it is
// missing, making it anew with the default rules, and reading its rules in
// the order a fill run tries them. The table holds for every database folder
// opened on the installation; users change it in the rules editor. Its
// layout and its 66 default rules are declared in common/layouts/fill.txt:
//   DST   destination code (a field descriptor of kinds 0 to 8)
//   SRC   rule number as text; the rules of one destination are tried in
//         the text order of SRC ("10" before "2")
//   SRC2  condition: empty, a condition code, or a comparison "CODE GEQ 5"
//   SRC3  first multiplier: empty, an operator code or a written number
//   SRC4  value: empty, a descriptor code or a written number
//   SRC5  second multiplier, as SRC3
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace prep {

inline constexpr std::string_view kFillTableName = "FILL";
inline constexpr std::string_view kFillTableFile = "FILL.DB";

// One row of the table; empty texts are empty fields.
struct FillRule {
  std::string DST, SRC, SRC2, SRC3, SRC4, SRC5;
  friend bool operator==(const FillRule&, const FillRule&) = default;
};

// FILL.DB of a folder spelled with its trailing separator (as the program
// folder is), resolved without regard to letter case.
std::string FillTablePath(const std::string& folder);

// Makes sure the folder's FILL.DB exists: when it is missing, it is made
// with the default rules; an existing table is never compared with the
// defaults or changed. Reports nothing: when the folder cannot be written
// the table stays missing (and fill runs then do not start).
void EnsureRulesTable(const std::string& folder);

// Replaces the folder's FILL.DB, whatever it holds, by a table of the
// default rules. The new table is made whole beside it and renamed over it,
// so a failure (thrown: rt::tables::TableError, std::runtime_error) leaves
// the old table as it was.
void ResetRulesTable(const std::string& folder);

// The rules of the table ordered by DST and then SRC (text order, empty
// first; rows of equal keys in file order). Throws what the table engine
// throws (a missing or damaged table).
std::vector<FillRule> ReadFillRules(const std::string& path);

}  // namespace prep
