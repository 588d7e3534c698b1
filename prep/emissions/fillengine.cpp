/*
 * Works out and writes field values for the rows of a target data set, each value being the
 * product of a condition, up to two multipliers and a value term. BeginFill reads and parses the
 * rules once and links them to the target's fields; these links hold until EndFill. An application
 * then holds one row, looks for its source row by the key values and walks the fields, posting
 * each result separately. Field statuses and the done count carry progress between passes, while
 * the flag for an explicit result belongs to the latest evaluation and is read right after it.
 */
#include "prep/emissions/fillengine.h"

#include "runtime/data/dataset.h"
#include "runtime/paths/paths.h"
#include "runtime/text/format.h"
#include "runtime/text/strings.h"

namespace prep {

using rt::data::DataSet;
using rt::data::DataSetState;
using rt::data::Field;
using rt::data::FieldType;
using rt::data::Variant;

namespace {

// Null stands both for an empty text and for one that is no code. EvaluateRule skips empty
// multipliers first, so in multiply null means a literal number or an unreadable text.
const FillRuleDescriptor* codeOrNull(const std::string& text) {
  if (text.empty()) return nullptr;
  const FillRuleDescriptor& d = FindByCode(text);
  return d.Code.empty() ? nullptr : &d;
}

bool isText(FieldType t) { return t == FieldType::String; }
// Field types other than text and these two are not compared at all; compare lets them pass.
bool isFloat(FieldType t) { return t == FieldType::Float || t == FieldType::Currency; }

// "NEQ" and "EQU" on texts, without regard to letter case; the other words
// fail on text.
bool compareText(int word, const std::string& a, const std::string& b) {
  const std::string_view w = ComparisonWords[static_cast<std::size_t>(word)].Word;
  if (w == "EQU") return rt::text::equalsNoCase(a, b);
  if (w == "NEQ") return !rt::text::equalsNoCase(a, b);
  return false;
}

// The word must be a valid index: BeginFill keeps a comparison only when its word was found, so
// the last return serves EQU alone.
bool compareNumbers(int word, double a, double b) {
  const std::string_view w = ComparisonWords[static_cast<std::size_t>(word)].Word;
  if (w == "GEQ") return a >= b;
  if (w == "LEQ") return a <= b;
  if (w == "NEQ") return a != b;
  if (w == "GRE") return a > b;
  if (w == "LES") return a < b;
  return a == b;
}

}  // namespace

bool FillEngine::BeginFill(DataSet* Source, DataSet* Target, FillRuleKind Kind, int Mode,
                           const std::string& KeyFields) {
  try {
    // Set before the checks, so that EndFill in the catch block knows which source to close.
    Source_ = Source;
    Target_ = Target;
    Kind_ = Kind;
    Mode_ = Mode;
    if (!Source || !Target) throw std::runtime_error("a fill run needs a source and a target");
    if (!Target->Active()) Target->Open();
    if (!Source->Active()) Source->Open();

    Rules_.clear();
    for (FillRule& r : ReadFillRules(FillTablePath(rt::os::programFolder()))) {
      Rule rule;
      // FindByCode returns a reference, so both pointers are non-null even for an unknown text; an
      // empty Code is what marks it as unknown.
      rule.value = &FindByCode(r.SRC4);
      rule.condition = &FindByCode(r.SRC2);
      StoredComparison c;
      // SRC2 is split only when it is no code itself. "NI_T GRE 100" gives the left field of NI_T,
      // the word GRE and the operand text 100. An unknown left code or word leaves comparison
      // false, which later counts as no condition.
      if (!r.SRC2.empty() && rule.condition->Code.empty() && SplitComparison(r.SRC2, c)) {
        const FillRuleDescriptor& left = FindByCode(c.Left);
        rule.word = ComparisonIndex(c.Word);
        if (!left.FieldName.empty() && rule.word >= 0) {
          rule.comparison = true;
          rule.left = &left;
          rule.operand = std::string(c.Operand);
          const FillRuleDescriptor& operand = FindByCode(c.Operand);
          if (!operand.FieldName.empty()) rule.operandField = &operand;
        }
      }
      rule.multiplier[0] = codeOrNull(r.SRC3);
      rule.multiplier[1] = codeOrNull(r.SRC5);
      // The key is copied before r is moved from. Rules with the same DST keep the order they were
      // read in, which is the order they are tried in.
      std::string dst = r.DST;
      rule.text = std::move(r);
      Rules_[dst].push_back(std::move(rule));
    }

    FieldStatus_.assign(static_cast<std::size_t>(Target->FieldCount()), StatusPending);
    KeyFieldNames_ = rt::text::split(KeyFields, ';');
    KeyList_ = KeyFields;
    bindTargetFields();
    return true;
  } catch (...) {
    // Ending the run can fail too; that failure is dropped so the caller still gets a plain false.
    try {
      EndFill();
    } catch (...) {
    }
    return false;
  }
}

// FieldRules_ points into the lists owned by Rules_, so Rules_ must not change while these links
// are in use. Field names must match the descriptors exactly here, whereas a single field asked
// for by name is matched without regard to case.
void FillEngine::bindTargetFields() {
  const int n = Target_->FieldCount();
  FieldDescriptor_.assign(static_cast<std::size_t>(n), nullptr);
  FieldRules_.assign(static_cast<std::size_t>(n), nullptr);
  for (int i = 0; i < n; ++i) {
    const FillRuleDescriptor& d = FindDescriptor(Target_->Fields(i).FieldName(), {}, {}, Kind_);
    if (d.Code.empty()) continue;
    FieldDescriptor_[static_cast<std::size_t>(i)] = &d;
    auto it = Rules_.find(d.Code);
    if (it != Rules_.end() && !it->second.empty()) FieldRules_[static_cast<std::size_t>(i)] = &it->second;
  }
}

// Everything is reset before the source is closed, so the engine no longer counts as running even
// when the close throws. A second call finds no source and changes nothing.
void FillEngine::EndFill() {
  DataSet* source = Source_;
  Source_ = nullptr;
  Target_ = nullptr;
  Rules_.clear();
  FieldStatus_.clear();
  KeyFieldNames_.clear();
  KeyList_.clear();
  FieldDescriptor_.clear();
  FieldRules_.clear();
  if (source && source->Active()) source->Close();
}

// --- the row of an application ---------------------------------------------------------------

void FillEngine::holdRow() {
  DataSet& target = *Target_;
  Row_ = target.GetBookmark();
  RowRecNo_ = target.State() == DataSetState::Insert ? target.InsertRow() + 1 : target.RecNo();
  FilterLifted_ = false;
  AfterRow_ = {};
}

void FillEngine::post() {
  Target_->Post();
  backToRow();
}

void FillEngine::backToRow() {
  DataSet& target = *Target_;
  if (!Row_.valid()) Row_ = target.PostedBookmark();  // a new row: the post added it
  if (target.GetBookmark() == Row_) return;
  // The filter no longer passes the row, and the post moved the cursor on.
  if (!FilterLifted_ && target.Filtered() && !target.BookmarkValid(Row_)) liftFilter();
  if (target.BookmarkValid(Row_)) {
    target.GotoBookmark(Row_);
    return;
  }
  // The target read its rows afresh under new bookmarks, with the cursor on
  // the written row.
  Row_ = target.GetBookmark();
}

// When row 3 of 5 leaves the filter, 4 rows remain and position 3 belongs to its follower, whose
// bookmark is kept. When row 5 leaves, 5 exceeds 4 and no follower is noted.
void FillEngine::liftFilter() {
  DataSet& target = *Target_;
  // The post left the cursor on the row that followed, when there was one.
  AfterRow_ = RowRecNo_ >= 1 && RowRecNo_ <= target.RecordCount() ? target.GetBookmark() : rt::data::Bookmark{};
  // The controls are frozen first so that the filtered-out rows do not appear in them. The flag is
  // raised before SetFiltered, so releaseRow thaws the controls even when that call throws.
  target.DisableControls();
  FilterLifted_ = true;
  target.SetFiltered(false);
}

bool FillEngine::releaseRow(bool failed) {
  if (!FilterLifted_) return true;
  DataSet& target = *Target_;
  FilterLifted_ = false;
  // The destructor undoes the freeze of liftFilter on every way out, a throw from Cancel or
  // SetFiltered included.
  struct Thaw {
    DataSet& target;
    ~Thaw() { target.EnableControls(); }
  } thaw{target};
  // A refused post left the row in edit: turning the filter on would post it again.
  if (failed && (target.State() == DataSetState::Edit || target.State() == DataSetState::Insert)) target.Cancel();
  target.SetFiltered(true);
  if (target.BookmarkValid(Row_)) {
    target.GotoBookmark(Row_);
    return true;
  }
  if (target.BookmarkValid(AfterRow_))
    target.GotoBookmark(AfterRow_);
  else if (!target.IsEmpty())
    target.Last();
  return false;
}

void FillEngine::ApplyToRow(const std::string& FieldName) {
  if (!Target_ || !Source_) return;
  applyRow(FieldName);
}

bool FillEngine::applyRow(const std::string& FieldName) {
  holdRow();
  try {
    applyToHeldRow(FieldName);
  } catch (...) {
    // An error while the filter is put back is swallowed, so that the one that ended the
    // application reaches the caller.
    try {
      releaseRow(true);
    } catch (...) {
    }
    throw;
  }
  return releaseRow(false);
}

void FillEngine::applyToHeldRow(const std::string& FieldName) {
  DataSet& target = *Target_;
  const int n = target.FieldCount();
  // Both tables are indexed by field position, so they are built again when the target's field
  // count has changed.
  if (static_cast<int>(FieldStatus_.size()) != n) FieldStatus_.assign(static_cast<std::size_t>(n), StatusPending);
  if (static_cast<int>(FieldDescriptor_.size()) != n) bindTargetFields();

  WholeRow_ = FieldName.empty();
  if (WholeRow_) std::fill(FieldStatus_.begin(), FieldStatus_.end(), StatusPending);

  // The source row with the target row's key values (exact match).
  std::vector<Variant> keys;
  keys.reserve(KeyFieldNames_.size());
  for (const std::string& k : KeyFieldNames_) keys.push_back(target.FieldByName(k).Value());
  // A missing source row does not stop the application: rules on the target's own fields, on
  // routines and on literals still give values.
  SourceRowMissing_ = !Source_->Locate(KeyList_, keys, 0);

  DoneCount_ = 0;
  LastPass_ = false;

  // Brings the row's calculated and lookup fields up to date.
  if (target.OnCalcFields) {
    // The post alone brings the refresh about, no field being changed; when it is refused, the
    // filling goes on regardless.
    try {
      if (target.State() != DataSetState::Edit && target.State() != DataSetState::Insert) target.Edit();
      post();
    } catch (...) {
    }
  }

  // With 5 fields, the first two without rules, the third resolved at once and the last two
  // formulas, pass one counts 3. In pass two the first two fields are counted again, which makes
  // 5, so the last pass begins at the fourth field and both formulas are computed.
  int doneAtPassStart = 0;
  for (int i = 0;; ++i) {
    if (i == n) {
      if (!WholeRow_ || DoneCount_ >= n) break;
      // A pass that counted nothing would repeat itself for ever.
      if (DoneCount_ == doneAtPassStart) break;
      doneAtPassStart = DoneCount_;
      i = -1;
      continue;
    }
    const std::size_t at = static_cast<std::size_t>(i);
    Field& field = target.Fields(i);
    if (!WholeRow_) {
      if (!rt::text::equalsNoCase(field.FieldName(), FieldName)) continue;
      // A single field waits for nothing: with the last pass declared at once, its formulas are
      // computed in this one walk.
      DoneCount_ = n;
      LastPass_ = true;
    } else if (FieldStatus_[at] != StatusPending) {
      continue;
    }
    if (DoneCount_ >= n) LastPass_ = true;

    if (!FieldDescriptor_[at]) {
      ++DoneCount_;
      continue;
    }
    // This stands before the rule lookup, so a field that has a descriptor but no rules is emptied
    // too.
    if (Mode_ == ModeClear) {
      target.Edit();
      field.Clear();
      post();
      FieldStatus_[at] = StatusNoValue;
      ++DoneCount_;
      continue;
    }
    const RuleList* rules = FieldRules_[at];
    if (!rules) {
      ++DoneCount_;
      continue;
    }

    // The first rule that gives a non-zero value, defers the field or is
    // explicit ends the search.
    double r = 0;
    // When no rule ends the search, the status and result of the last one tried decide what
    // happens to the field.
    for (const Rule& rule : *rules) {
      r = EvaluateRule(i, rule);
      const int s = FieldStatus_[at];
      if (s == StatusPending || r != 0 || ExplicitResult_) break;
    }

    switch (FieldStatus_[at]) {
      case StatusValue:
        // A result of 0 is written like any other. A field left alone because it is already filled
        // still counts as done.
        if (Mode_ == ModeAll || field.IsNull()) writeValue(i, r);
        ++DoneCount_;
        break;
      case StatusNoValue:
        // Only an explicit result clears the field, such as that of a rule with an empty SRC4;
        // after a failed condition the old content stays.
        if (ExplicitResult_ && (Mode_ == ModeAll || field.IsNull())) writeEmpty(i);
        ++DoneCount_;
        break;
      default:
        break;  // waits for the next pass
    }
  }
}

void FillEngine::writeValue(int i, double value) {
  Target_->Edit();
  Target_->Fields(i).SetAsFloat(value);
  post();
}

void FillEngine::writeEmpty(int i) {
  Target_->Edit();
  Target_->Fields(i).Clear();
  post();
}

// A rule with SRC2 "?UNIQUE" giving 1, SRC3 "xKT" with KT at 1.2 and a value field of 50 gives 1 ×
// 1.2 × 50 = 60. The status tells the caller how to take the returned number: with StatusNoValue
// or StatusPending it is not written.
double FillEngine::EvaluateRule(int i, const Rule& rule) {
  int& status = FieldStatus_[static_cast<std::size_t>(i)];
  ExplicitResult_ = false;
  double r = 0;
  const FillRuleDescriptor& v = *rule.value;

  // Waiting makes sense only in a whole-row application, where later passes exist. It keeps a rule
  // from using a target field before that field has its own new value.
  if (WholeRow_) {
    if (v.Kind == Kind_) {
      const Field& other = Target_->FieldByName(std::string(v.FieldName));
      if (FieldStatus_[static_cast<std::size_t>(other.Index())] == StatusPending) {
        status = StatusPending;
        return 0;
      }
    }
    if (v.Kind == FillKind::Formula && !LastPass_) {
      status = StatusPending;
      return 0;
    }
  }
  if (isFieldKind(v.Kind) && v.Kind != Kind_ && SourceRowMissing_) {
    status = StatusNoValue;
    return 0;
  }

  // The product starts as the condition's value.
  double p = conditionValue(rule);
  // A condition of 0 means the rule does not apply and gives no value, while a multiplier of 0
  // below is a genuine result of 0 that can be written.
  if (p == 0) {
    status = StatusNoValue;
    return 0;
  }

  for (int m = 0; m < 2; ++m) {
    const std::string& text = m == 0 ? rule.text.SRC3 : rule.text.SRC5;
    if (text.empty()) continue;
    if (!multiply(i, text, rule.multiplier[m], p)) return r;
    r = p;
    if (p == 0) {
      status = StatusValue;
      return 0;
    }
  }

  const std::string& valueText = rule.text.SRC4;
  if (valueText.empty()) {
    status = StatusNoValue;
    ExplicitResult_ = true;
    return r;
  }
  if (v.Code.empty()) {
    // A literal is explicit, so even a 0 ends the search for further rules. A text that is neither
    // code nor number gives 0 and is not explicit by itself.
    if (auto number = rt::text::tryStrToFloatAnySeparator(valueText)) {
      p *= *number;
      ExplicitResult_ = true;
    } else {
      p = 0;
    }
  } else if (!isFieldKind(v.Kind)) {
    if (v.Routine) p *= v.Routine(*Target_);
  } else {
    const DataSet& from = v.Kind == Kind_ ? *Target_ : *Source_;
    const Field& f = from.FieldByName(std::string(v.FieldName));
    // Without multipliers r is still 0 here and the next rule is tried; after multipliers it holds
    // their product, which ends the search.
    if (f.AsString().empty()) {
      status = StatusNoValue;
      return r;
    }
    p *= f.AsFloat();
  }
  status = StatusValue;
  return p;
}

// Formulas are held back until the last pass, but other routines run in any pass. A code without a
// routine leaves the product as it is, and an unreadable text turns it into 0.
bool FillEngine::multiply(int i, const std::string& text, const FillRuleDescriptor* d, double& product) {
  if (d) {
    if (d->Kind == FillKind::Formula && !LastPass_) {
      FieldStatus_[static_cast<std::size_t>(i)] = StatusPending;
      return false;
    }
    if (d->Routine) product *= d->Routine(*Target_);
    return true;
  }
  if (auto number = rt::text::tryStrToFloatAnySeparator(text)) {
    product *= *number;
    ExplicitResult_ = true;
  } else {
    product = 0;
  }
  return true;
}

double FillEngine::conditionValue(const Rule& rule) {
  if (rule.text.SRC2.empty()) return 1;
  // The routine's number enters the product as it is, so a result other than 0 or 1 also scales
  // the value.
  if (!rule.condition->Code.empty()) return rule.condition->Routine ? rule.condition->Routine(*Target_) : 1;
  if (!rule.comparison) return 1;  // not a comparison the engine knows: no condition
  // A comparison reads the source row; without one it fails rather than
  // read whatever row the source's cursor stands on.
  if (SourceRowMissing_) return 0;
  return compare(rule) ? 1 : 0;
}

bool FillEngine::compare(const Rule& rule) {
  const Field& left = Source_->FieldByName(std::string(rule.left->FieldName));
  const FieldType lt = left.DataType();
  if (rule.operandField) {
    const Field& right = Source_->FieldByName(std::string(rule.operandField->FieldName));
    // The types must be identical: even Float against Currency fails the comparison.
    if (right.DataType() != lt) return false;
    if (isText(lt)) return compareText(rule.word, left.AsString(), right.AsString());
    if (isFloat(lt)) return compareNumbers(rule.word, left.AsFloat(), right.AsFloat());
    return true;
  }
  if (isText(lt)) return compareText(rule.word, left.AsString(), rule.operand);
  if (isFloat(lt)) {
    // An operand that is no number fails every comparison, NEQ included.
    auto literal = rt::text::tryStrToFloat(rule.operand);
    return literal && compareNumbers(rule.word, left.AsFloat(), *literal);
  }
  return true;
}

bool FillEngine::Fill(DataSet* Source, DataSet* Target, FillRuleKind Kind, int Mode, const std::string& KeyFields,
                      const std::string& FieldName, bool AllRows) {
  if (!BeginFill(Source, Target, Kind, Mode, KeyFields)) return false;
  try {
    AllRows ? ApplyToAll(FieldName) : ApplyToRow(FieldName);
  } catch (...) {
    // Ending the run here closes the source and frees the engine for another run before the error
    // goes on.
    EndFill();
    throw;
  }
  EndFill();
  return true;
}

void FillEngine::ApplyToAll(const std::string& FieldName) {
  if (!Target_) return;
  DataSet& target = *Target_;
  // Counted once before the walk, because rows may leave the filter while it runs and shrink the
  // live count.
  const int total = target.RecordCount();
  target.First();
  for (int done = 1; done <= total && !target.Eof(); ++done) {
    const bool shown = applyRow(FieldName);
    // The product is taken in 64 bits, since done × 100 would overflow an int beyond some 21
    // million rows. Row 3 of 8 reports 37.
    if (OnProgress) OnProgress(static_cast<int>(static_cast<long long>(done) * 100 / total));
    // A row the filter no longer passes left the cursor on the next row.
    if (shown)
      target.Next();
    else if (!AfterRow_.valid())
      break;  // it was the last
  }
  if (!target.Eof()) target.Last();
}

}  // namespace prep
