// The fill-rule engine: applies the rules of FILL.DB to the rows of a target
// data set, taking values from a source data set.
//
// One run binds a source, a target, a descriptor kind, a mode and the key
// fields that tie a target row to its source row:
//   BeginFill(source, target, kind, mode, "ISTOCHN;SUBST")
//   ApplyToRow(field) / ApplyToAll(field)   (an empty name: every field)
//   EndFill()
// A target field takes part when a descriptor of the run's kind bears its
// name. Values of fields of that kind are read from the target's current
// row, values of the other field kinds from the source row with the same
// key values, operators and formulas through their routines (which read the
// target). Every value is written with its own edit and post of the target
// row, so the target's events see each one.
//
// A whole-row application walks the fields pass after pass: a rule whose
// value is a target field not yet resolved waits for it, and operators and
// formulas (kind 10) wait for the last pass, which begins once every field
// has been resolved or counted. Fields with no descriptor or no rules count
// once in every pass, which is what ends the passes for the targets the
// pages pass; a pass that resolves nothing and meets no such field ends the
// application as well, leaving the waiting fields unwritten.
//
// Errors while rows are filled (a rule naming a field the source or the
// target lacks, a value field whose text is no number, a refused post) are
// not caught: they end the fill and reach the caller.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "prep/emissions/filltable.h"
#include "prep/emissions/fillrules.h"

namespace rt::data {
class DataSet;
}

namespace prep {

class FillEngine {
 public:
  // Modes of a run.
  static constexpr int ModeAll = 0;     // write every value the rules give, clear where a rule says so
  static constexpr int ModeEmpty = 1;   // write only into empty fields
  static constexpr int ModeClear = 2;   // empty every field of the run's kind, reading no rules
  // States of a target field within one row.
  enum FieldState { StatusPending = 0, StatusNoValue = 1, StatusValue = 2 };

  FillEngine() = default;
  virtual ~FillEngine() = default;
  FillEngine(const FillEngine&) = delete;
  FillEngine& operator=(const FillEngine&) = delete;

  // Readies a run on FILL.DB of the program folder: opens the target and the
  // source when closed, reads the rules, splits KeyFields at every ";". False
  // when anything failed (no message; the run is ended as by EndFill and the
  // caller skips the fill).
  bool BeginFill(rt::data::DataSet* Source, rt::data::DataSet* Target, FillRuleKind Kind, int Mode,
                 const std::string& KeyFields);
  // Fills the target's current row: every field (empty FieldName) or only
  // the field of that name (without regard to letter case). The cursor
  // stays on the row.
  void ApplyToRow(const std::string& FieldName);
  // ApplyToRow for every row from the first, reporting the progress
  // (row number × 100 / row count) after each; the cursor ends after the
  // last row.
  void ApplyToAll(const std::string& FieldName);
  // Ends the run: closes the source; the target stays open.
  void EndFill();
  // A whole run: BeginFill, then ApplyToAll (AllRows) or ApplyToRow on the
  // target's current row, then EndFill, also when the application fails
  // (its error goes on). False when BeginFill was not ready: nothing was
  // applied.
  bool Fill(rt::data::DataSet* Source, rt::data::DataSet* Target, FillRuleKind Kind, int Mode,
            const std::string& KeyFields, const std::string& FieldName, bool AllRows);

  bool Running() const { return Target_ != nullptr; }
  // Called after each row of ApplyToAll with the bar's position (0 to 100);
  // the form moves the progress window's bar and lets window messages through.
  std::function<void(int position)> OnProgress;
  // The state of the target's fields after the last application.
  const std::vector<int>& FieldStatus() const { return FieldStatus_; }

 private:
  struct Rule {
    FillRule text;
    const FillRuleDescriptor* value = nullptr;        // SRC4 looked up as a code
    const FillRuleDescriptor* condition = nullptr;    // SRC2 as a code (end record: none)
    bool comparison = false;                          // SRC2 is a comparison the engine evaluates
    const FillRuleDescriptor* left = nullptr;         // its left field
    int word = -1;                                    // its word (ComparisonWords)
    std::string operand;                              // its operand text
    const FillRuleDescriptor* operandField = nullptr; // the operand as a field code, else nullptr
    const FillRuleDescriptor* multiplier[2] = {nullptr, nullptr};  // SRC3, SRC5 as codes
  };
  using RuleList = std::vector<Rule>;

  // The descriptor and rules of each target field (nullptr: none).
  void bindTargetFields();
  double EvaluateRule(int i, const Rule& rule);
  // The condition's value C: 1 without a condition, the routine's result
  // for a code, 1 or 0 for a comparison.
  double conditionValue(const Rule& rule);
  bool compare(const Rule& rule);
  // Multiplies the product by one multiplier; false when the rule waits.
  bool multiply(int i, const std::string& text, const FillRuleDescriptor* d, double& product);
  void writeValue(int i, double value);
  void writeEmpty(int i);

  rt::data::DataSet* Source_ = nullptr;
  rt::data::DataSet* Target_ = nullptr;
  FillRuleKind Kind_ = FillKind::Any;
  int Mode_ = ModeAll;
  std::vector<int> FieldStatus_;
  std::vector<std::string> KeyFieldNames_;
  std::string KeyList_;  // the key names joined by ";"
  bool LastPass_ = false;
  bool ExplicitResult_ = false;
  bool SourceRowMissing_ = false;
  bool WholeRow_ = false;
  int DoneCount_ = 0;
  std::map<std::string, RuleList, std::less<>> Rules_;  // by destination code, in trial order
  std::vector<const FillRuleDescriptor*> FieldDescriptor_;
  std::vector<const RuleList*> FieldRules_;
};

}  // namespace prep
