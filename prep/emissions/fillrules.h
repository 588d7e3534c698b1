// The fill-rule language: the fixed vocabulary of the rules in FILL.DB.
//
// A rule tells how one destination field gets its value: under which
// condition, from which field, constant or formula, multiplied by which
// factors. Every field a rule may fill or read, every operator and formula
// and every condition is one record of FillRuleDescriptors, named in FILL.DB
// by its code ("N_FC", "x1/KT/KP", "?FIRST") and shown in the rules editor by
// its caption. Operators, formulas and conditions carry a routine that
// computes a number from the current row of the fill run's target.
//
// The order of the 88 records is part of the language: every lookup returns
// the first match in this order, and FILL.DB files written by earlier
// installations rely on the codes and captions as they stand.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace rt::data {
class DataSet;
}

namespace prep {

// The kind of a descriptor. Kinds 0 to 8 are the field kinds: the fields of
// one group of tables. 9 to 13 are the others.
using FillRuleKind = std::uint8_t;
namespace FillKind {
inline constexpr FillRuleKind CompanionEmissions = 0;   // "A_": SOSTAV.DBF, SOST_VID.DBF
inline constexpr FillRuleKind OwnEmissions = 1;         // "N_": VIBR.DB and the emissions query
inline constexpr FillRuleKind CompanionSources = 2;     // "AI_": ISTOCHN.DBF
inline constexpr FillRuleKind OwnSources = 3;           // "NI_": IST.DB
inline constexpr FillRuleKind CompanionReleases = 5;    // "AIV_": IST_VID.DBF
inline constexpr FillRuleKind OwnReleases = 6;          // "NIV_": ISTV.DB
inline constexpr FillRuleKind CleaningUnits = 7;        // "NIG_": IST_V_GO.DBF
inline constexpr FillRuleKind CleaningEfficiency = 8;   // "NEG_": EFF_GOU.DBF
inline constexpr FillRuleKind Multiplier = 9;           // an operator a whole-row fill never defers ("x1/N")
inline constexpr FillRuleKind Formula = 10;             // operators and formulas, evaluated in the last pass
inline constexpr FillRuleKind Condition = 12;           // conditions: 1 true, 0 false
inline constexpr FillRuleKind Any = 13;                 // in a lookup: any kind; as a record: the end record
}  // namespace FillKind

inline bool isFieldKind(FillRuleKind k) { return k <= FillKind::CleaningEfficiency; }

// A routine reads fields by name from the current row of the target and
// never fails: a missing field, an empty value or an arithmetic failure
// leaves its default result.
using FillRoutine = double (*)(const rt::data::DataSet& target);

struct FillRuleDescriptor {
  std::string_view FieldName;  // empty for operators and conditions
  std::string_view Code;
  std::string_view Caption;
  FillRuleKind Kind = FillKind::Any;
  FillRoutine Routine = nullptr;
};

inline constexpr std::size_t kFillRuleDescriptorCount = 88;
extern const std::array<FillRuleDescriptor, kFillRuleDescriptorCount> FillRuleDescriptors;
// The last record: empty texts, kind 13, no routine.
const FillRuleDescriptor& EndDescriptor();

// The first descriptor that matches. The first non-empty argument among
// field name, code and caption decides what is searched, and only that;
// texts are compared exactly. Kind 13 accepts any kind, another kind must be
// equal. No match, or all three empty, gives the end record (test the code
// or the field name for emptiness).
const FillRuleDescriptor& FindDescriptor(std::string_view fieldName, std::string_view code,
                                         std::string_view caption, FillRuleKind kind);
inline const FillRuleDescriptor& FindByCode(std::string_view code) {
  return FindDescriptor({}, code, {}, FillKind::Any);
}
inline const FillRuleDescriptor& FindByCaption(std::string_view caption) {
  return FindDescriptor({}, {}, caption, FillKind::Any);
}
// The position (1 to 88) of a record of the table.
int DescriptorPosition(const FillRuleDescriptor& d);

// The comparison words of stored conditions, with their symbols.
struct ComparisonWord {
  std::string_view Word;    // "GEQ"
  std::string_view Symbol;  // ">="
};
// In the order in which a typed condition is searched for the symbols.
extern const std::array<ComparisonWord, 6> ComparisonWords;
// The word's index in ComparisonWords, or -1 (exact, upper case only).
int ComparisonIndex(std::string_view word);

// A stored condition "LEFT WORD operand" cut at its first two blanks: false
// when it has no blank or no second blank after the first. The operand is
// everything after the second blank (it may hold blanks itself).
struct StoredComparison {
  std::string_view Left, Word, Operand;
};
bool SplitComparison(std::string_view stored, StoredComparison& out);

// Direction 1: a stored condition ("AI_MODEL GEQ 360") to its display form
// ("модель/кут (Калдор) >= 360"); direction 2: a typed or picked display
// form to the stored form. Any other direction, an empty text and a text of
// the wrong shape give "".
std::string ConvertConditionText(std::string_view text, int direction);

}  // namespace prep
