// Editing on the emissions page: new rows and key changes through the pick
// lists of the sources of release and of the substances, the checks before
// and after a post, the kg/h buttons of the grid, the fields the rules read,
// the totals strip and the fill by rules in the toolbar's scope.
#include "prep/emissions/f_vibr.h"
#include "prep/emissions/f_vibrfill.h"
#include "prep/kit/actions.h"
#include "prep/kit/dat.h"
#include "prep/kit/datasets.h"
#include "prep/kit/f_select.h"
#include "runtime/text/format.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/forms.h"

namespace prep {

using rt::data::DataSet;
using rt::data::DataSetState;
using rt::data::Field;
using rt::data::Variant;

namespace {

[[noreturn]] void refuse(const char* message) {
  ErrorBox(message);
  throw rt::data::Abort();
}

// The calculated fields of the current row computed again, after the data
// sets they read were opened: a row in editing through a change of its own
// value, another by going to it again.
void recalculate(DataSet& data) {
  if (Editing(data)) {
    Field& f = data.FieldByName("ISTOCHN");
    f.SetValue(f.Value());
  } else if (!data.IsEmpty()) {
    data.GotoBookmark(data.GetBookmark());
  }
}

// The lookups of the rules' fields, closed however the command ends.
struct RuleLookups {
  explicit RuleLookups(std::function<void()> close) : close_(std::move(close)) {}
  ~RuleLookups() {
    try {
      close_();
    } catch (...) {
    }
  }
  RuleLookups(const RuleLookups&) = delete;
  RuleLookups& operator=(const RuleLookups&) = delete;

 private:
  std::function<void()> close_;
};

}  // namespace

// --- the pick lists ------------------------------------------------------------------------

bool TFormVibr::pickRelease() {
  // A new row's list starts on its first row; an existing row's on its own.
  std::vector<Variant> own;
  if (QueryVibr.State() != DataSetState::Insert)
    for (const char* f : {"ISTOCHN", "VENT", "CODE_PUS"}) own.push_back(QueryVibr.FieldByName(f).Value());
  return PickFromList(QueryIstIst, Data->DBPath, "ISTOCHN;VENT;CODE_PUS", own, nullptr, DBGridCh);
}

void TFormVibr::takeRelease() {
  EditRow(QueryVibr);
  for (const char* f : {"CODE_PUS", "VENT", "ISTOCHN", "NAME_PUS", "NAME_IST"})
    QueryVibr.FieldByName(f).SetValue(QueryIstIst.FieldByName(f).Value());
}

void TFormVibr::QueryVibrAfterInsert() {
  CloseAfter closeList{QueryIstIst};
  if (pickRelease())
    takeRelease();
  else
    QueryVibr.Cancel();  // nothing is added
}

void TFormVibr::DBGrid1DblClick() {
  if (!QueryVibr.Active()) return;
  Field* f = DBGrid1->SelectedField();
  const int column = DBGrid1->SelectedIndex();
  if (column >= 0 && column < ColSubst) {
    if (QueryVibr.IsEmpty() && QueryVibr.State() != DataSetState::Insert) {
      QueryVibr.Append();  // the new row's pick
      return;
    }
    CloseAfter closeList{QueryIstIst};
    if (pickRelease()) takeRelease();
    return;
  }
  if (!f || (f->FieldName() != "SUBST" && f->FieldName() != "NAME_SUBST")) return;
  CloseAfter closeSubst{QuerySubst};
  if (!PickFromList(QuerySubst, Data->DBPath, "CODE", {QueryVibr.FieldByName("SUBST").Value()}, &DSourceSubst))
    return;
  EditRow(QueryVibr);
  QueryVibr.FieldByName("SUBST").SetValue(QuerySubst.FieldByName("CODE").Value());
  QueryVibr.FieldByName("NAME_SUBST").SetValue(QuerySubst.FieldByName("NAME").Value());
  QueryVibr.FieldByName("EXCL").SetValue(QuerySubst.FieldByName("EXCL").Value());
}

void TFormVibr::DBGrid1KeyDown(int& key, Qt::KeyboardModifiers shift) {
  // Ctrl+S saves anywhere on the page (BindSave); Enter picks as a double
  // click does.
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(shift & (Qt::ControlModifier | Qt::AltModifier))) {
    key = 0;
    DBGrid1DblClick();
  }
}

void TFormVibr::DBGrid1EditButtonClick(rt::ui::Column& column) {
  if (!QueryVibr.Active()) return;
  const char* kg = nullptr;
  const char* gs = nullptr;
  if (column.FieldName == "V_PUS_KG") {
    kg = "V_PUS_KG";
    gs = "V_PUS_05";
  } else if (column.FieldName == "V_05_KG") {
    kg = "V_05_KG";
    gs = "VIBR_05";
  } else {
    return;
  }
  EditRow(QueryVibr);
  QueryVibr.FieldByName(kg).SetAsFloat(EmissionNumber(QueryVibr.FieldByName(gs)) * kKgPerHour);
}

// --- the checks around a post ------------------------------------------------------------------

void TFormVibr::QueryVibrBeforePost() {
  if (ChecksSuspended) return;
  // A code of a source of release is a number above 0; a text that is no
  // number is refused with the same message.
  const auto code = rt::text::tryStrToFloat(QueryVibr.FieldByName("CODE_PUS").AsString());
  if (!code || *code <= 0) refuse("Недопустимий код джерела виділення");
  if (QueryVibr.FieldByName("VENT").IsNull()) refuse("Не введено вентсистему");
  const Field& source = QueryVibr.FieldByName("ISTOCHN");
  if (source.IsNull() || source.AsFloat() <= 0) refuse("Недопустимий код джерела викиду");
  if (QueryVibr.FieldByName("SUBST").IsNull()) refuse("Недопустимий код речовини");
}

void TFormVibr::QueryVibrAfterPost() {
  if (ChecksSuspended) return;
  try {
    CheckDuplicate(QueryVibr, {"CODE_PUS", "VENT", "ISTOCHN", "SUBST"}, "Дублікат по ключовим полям");
  } catch (const std::exception&) {
  }
}

// --- the fields the rules read -----------------------------------------------------------------

void TFormVibr::QueryVibrCalcFields() {
  const auto value = [this](const char* f) { return QueryVibr.FieldByName(f).Value(); };
  if (QueryTabVibrNfo.Active() && !value("ISTOCHN").isNull() && !value("SUBST").isNull() &&
      QueryTabVibrNfo.Locate("ISTOCHN;SUBST", {value("ISTOCHN"), value("SUBST")})) {
    QueryVibr.FieldByName("_IV_1").SetValue(QueryTabVibrNfo.FieldByName("IV_1").Value());
    QueryVibr.FieldByName("_IV_C").SetValue(QueryTabVibrNfo.FieldByName("IV_C").Value());
  }
  if (QueryTabVibrNfo2.Active() && !value("ISTOCHN").isNull() && !value("CODE_PUS").isNull() &&
      !value("VENT").isNull() &&
      QueryTabVibrNfo2.Locate("ISTOCHN;CODE_PUS;VENT", {value("ISTOCHN"), value("CODE_PUS"), value("VENT")})) {
    for (const char* f : {"NRASHOD", "RASHOD", "KT", "KP", "KO2", "TYPE_IST"})
      QueryVibr.FieldByName(f).SetValue(QueryTabVibrNfo2.FieldByName(f).Value());
  }
}

// --- the totals strip --------------------------------------------------------------------------

void TFormVibr::CheckBoxTotalClick() {
  // Ticked, the strip follows the grid's source and substance; not ticked,
  // it keeps what it shows (nothing, at an opening).
  QueryVibrs.SetDataSource(CheckBoxTotal->isChecked() ? &DSourceVibr : nullptr);
}

// --- fill by rules -----------------------------------------------------------------------------

void TFormVibr::SpeedButtonRenewClick() {
  if (!QueryVibr.Active()) return;
  const EditScope scope = Tools->Scope();
  const Field* selected = DBGrid1->SelectedField();
  const int column = DBGrid1->SelectedIndex();
  const std::string field = selected ? selected->FieldName() : std::string();
  const bool oneField = scope == EditScope::Cell || scope == EditScope::Column;
  // The key columns are never filled.
  if (oneField && (!selected || column <= ColSubst)) return;
  const bool excl = field == "EXCL";
  const int mode = Tools->AskFillMode(scope);
  if (mode < 0) return;
  const bool onlyEmpty = mode == FillEngine::ModeEmpty;
  RuleLookups closeLookups([this] {
    closeRuleLookups();
    if (QueryExcl.Active()) QueryExcl.Close();
  });
  switch (scope) {
    case EditScope::Cell:
      if (excl) {
        openExcl();
        EditRow(QueryVibr);
        takeSubstanceExcl(QueryVibr, false);
        return;
      }
      openRuleLookups();
      recalculate(QueryVibr);
      applyRules(QueryVibr, field, FillEngine::ModeAll, false);
      break;
    case EditScope::Column:
      if (excl) {
        openExcl();
        Tools->BulkLoop(QueryVibr, [&](DataSet& row) { takeSubstanceExcl(row, onlyEmpty); });
        return;
      }
      Tools->RunOnTarget([&](DataSet& target, bool) {
        openRuleLookups();
        GridToolbar::Progress progress;
        applyRules(target, field, mode, true);
      });
      break;
    case EditScope::Row:
      openExcl();
      takeSubstanceExcl(QueryVibr, onlyEmpty);
      EditRow(QueryVibr);
      openRuleLookups();
      recalculate(QueryVibr);
      applyRules(QueryVibr, "", mode, false);
      break;
    case EditScope::Table:
      Tools->RunOnTarget([&](DataSet& target, bool) {
        openExcl();
        Tools->BulkLoop(target, [&](DataSet& row) {
          EditRow(row);
          takeSubstanceExcl(row, onlyEmpty);
        });
        openRuleLookups();
        GridToolbar::Progress progress;
        applyRules(target, "", mode, true);
      });
      break;
  }
}

}  // namespace prep
