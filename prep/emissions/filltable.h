// The rule table FILL.DB of the program folder: its layout, its 66 default
// rules, creating it when missing and reading its rules in the order a fill
// run tries them. The table holds for every database folder opened on the
// installation; users change it in the rules editor.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/tables/table.h"

namespace prep {

// "FILL": a Paradox table without key or index; six String(255) fields:
//   DST   destination code (a field descriptor of kinds 0 to 8)
//   SRC   rule number as text; the rules of one destination are tried in
//         the text order of SRC ("10" before "2")
//   SRC2  condition: empty, a condition code, or a comparison "CODE GEQ 5"
//   SRC3  first multiplier: empty, an operator code or a written number
//   SRC4  value: empty, a descriptor code or a written number
//   SRC5  second multiplier, as SRC3
inline constexpr std::string_view kFillTableName = "FILL";
inline constexpr std::string_view kFillTableFile = "FILL.DB";
const std::vector<rt::tables::FieldDef>& FillTableFields();

// One row of the table; empty texts are empty fields.
struct FillRule {
  std::string DST, SRC, SRC2, SRC3, SRC4, SRC5;
  friend bool operator==(const FillRule&, const FillRule&) = default;
};

// The default rules in the order they are written.
struct DefaultFillRule {
  std::string_view DST, SRC, SRC2, SRC3, SRC4, SRC5;
};
inline constexpr std::size_t kDefaultFillRuleCount = 66;
extern const std::array<DefaultFillRule, kDefaultFillRuleCount> DefaultFillRules;

// FILL.DB of a folder (one that ends in a separator, as the program folder
// does), resolved without regard to letter case.
std::string FillTablePath(const std::string& folder);

// Writes a new table with the default rules at path, replacing what is
// there only once the new table is complete: it is made beside the target
// and renamed into place, so a failure leaves the old file as it was.
// Throws rt::tables::TableError or std::runtime_error.
void WriteDefaultRules(const std::string& path);

// Makes sure the folder's FILL.DB exists: when it is missing, it is written
// with the default rules; an existing table is never compared with the
// defaults or changed. Reports nothing: when the folder cannot be written
// the table stays missing (and fill runs then do not start).
void EnsureRulesTable(const std::string& folder);

// The rules of the table ordered by DST and then SRC (text order, empty
// first; rows of equal keys in file order). Throws what the table engine
// throws (a missing or damaged table).
std::vector<FillRule> ReadFillRules(const std::string& path);

}  // namespace prep
