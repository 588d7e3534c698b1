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
// An application works on the row it holds (its bookmark), wherever a post
// leaves the cursor: when a value takes the row out of the target's filter,
// the engine lifts the filter (the target's controls frozen meanwhile), goes
// back to the row and writes the rest of its values there; at the end of the
// application the filter is on again, and a row it no longer passes is simply
// not shown. A target that reads its rows afresh after each write (a table
// with a primary index) gives them new bookmarks; it keeps its cursor on the
// written row, which the engine then holds (such a target is filled without
// a filter: the pages fill a filtered grid through its cached query).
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
#include "runtime/data/dataset.h"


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
  // stays on the row; when the fill took the row out of the target's
  // filter, it stands where a post of that row would have left it: on the
  // row that followed, or on the last row when none did.
  void ApplyToRow(const std::string& FieldName);
  // ApplyToRow for every row the target shows, from the first, reporting
  // the progress (rows done × 100 / row count) after each; the cursor ends
  // after the last row.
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

  // The row of one application: held from its start, found again after
  // every post, released at its end (the filter back on).
  void holdRow();
  void post();
  void backToRow();
  void liftFilter();
  // Puts the filter back on and the cursor on the row (or, when the filter
  // no longer passes it, where its post would have left the cursor); true
  // when the row is shown. After a failed application a pending edit that
  // cannot be posted is dropped first.
  bool releaseRow(bool failed);
  // ApplyToRow; true when the row is still shown.
  bool applyRow(const std::string& FieldName);
  void applyToHeldRow(const std::string& FieldName);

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
  rt::data::Bookmark Row_;        // the row of the application (invalid while a new row waits for its first post)
  int RowRecNo_ = -1;             // its position among the rows shown when it was taken
  bool FilterLifted_ = false;     // the target's filter is off until the application ends
  rt::data::Bookmark AfterRow_;   // the row that followed it while the filter was on (invalid: none)
  std::map<std::string, RuleList, std::less<>> Rules_;  // by destination code, in trial order
  std::vector<const FillRuleDescriptor*> FieldDescriptor_;
  std::vector<const RuleList*> FieldRules_;
};

}  // namespace prep
