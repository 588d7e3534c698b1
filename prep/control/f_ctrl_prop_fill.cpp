// The fills of the proposals' wide grid: the approved limits in g/s and the
// mass flow from the determined emission, the standard from the substance
// table, and the approved limits in mg/m3 through the approved-limits
// dialog.
#include "prep/control/f_ctrl.h"
#include "prep/kit/dat.h"
#include "prep/kit/datasets.h"
#include "prep/shell/f_small.h"
#include "runtime/data/table.h"
#include "runtime/ui/dialogs.h"

namespace prep {

using rt::data::DataSet;
using rt::data::Field;

namespace {

bool locateEmission(DataSet& source, DataSet& row) {
  return source.Locate("ISTOCHN;SUBST", {row.FieldByName("ISTOCHN").Value(), row.FieldByName("SUBST").Value()});
}

// The main sources: a Cyrillic or a Latin capital O.
bool mainSource(const std::string& mark) { return mark == "О" || mark == "O"; }

}  // namespace

void TFormCtrl::fillFromEmission(const char* title, const char* text, const char* field, double pointFactor,
                                 const char* totalsField, double totalsFactor) {
  if (!AskYes(title, text)) return;
  DataSet& source = *CtrlSource;
  if (source.Active()) source.Close();
  source.Open();
  CloseAfter closing(source);
  ApplyToScope(*this, CheckBoxAll->isChecked(), QueryCtrl, TabCtrl, [&](DataSet& row) {
    if (!locateEmission(source, row)) return false;
    const double value = ControlPointMode ? NumberOrZero(source.FieldByName("V_G_S")) * pointFactor
                                          : NumberOrZero(source.FieldByName(totalsField)) * totalsFactor;
    row.FieldByName(field).SetAsFloat(value);
    return true;
  });
}

void TFormCtrl::ButtonLoadGSClick() {
  fillFromEmission("ЗГДВ = Визн.викид ?", "Ви впевнені, що хочете встановити ЗГДВ (г/с) рівним визначеним викидам?",
                   "ZGS", 1, "VIBR_GS", 1);
}

void TFormCtrl::ButtonGODClick() {
  // g/s × 3600 and kg/h × 1000 give g/h.
  fillFromEmission("Оновити г/год?", "Ви впевнені, що хочете встановити г/год рівним визначеним викидам?", "GG", 3600,
                   "VIBR_KG", 1000);
}

void TFormCtrl::ButtonGDVLoadClick() {
  if (!AskYes("Оновити цифри ГДВ?", "Ви впевнені, що хочете оновити ГДВ з таблиці речовин?")) return;
  {
    if (QueryCtrlDat.Active()) QueryCtrlDat.Close();
    QueryCtrlDat.SetDatabaseName(Data->DBPath);
    QueryCtrlDat.Open();
    CloseAfter closing(QueryCtrlDat);
    ApplyToScope(*this, CheckBoxAll->isChecked(), QueryCtrl, TabCtrl, [this](DataSet& row) {
      if (!QueryCtrlDat.Locate("SUBST;ISTOCHN", {row.FieldByName("SUBST").Value(), row.FieldByName("ISTOCHN").Value()}))
        return false;
      const Field& r1 = QueryCtrlDat.FieldByName("RASHOD1");
      const Field& r2 = QueryCtrlDat.FieldByName("RASHOD2");
      const Field& group = QueryCtrlDat.FieldByName("GR_NORM");
      const double flowGh = NumberOrZero(QueryCtrlDat.FieldByName("VIBR_KG")) * 1000;
      // Particles emitted above the substance's mass-flow range take the
      // limit of 50 mg/m3 from its upper bound on.
      if (!group.IsNull() && group.AsFloat() == 1 && flowGh > NumberOrZero(r1) && flowGh > NumberOrZero(r2)) {
        row.FieldByName("RASHOD1").SetValue(r2.Value());
        row.FieldByName("RASHOD2").SetValue(r1.Value());
        row.FieldByName("GDV").SetAsFloat(50);
      } else {
        row.FieldByName("RASHOD1").SetValue(r1.Value());
        row.FieldByName("RASHOD2").SetValue(r2.Value());
        row.FieldByName("GDV").SetValue(QueryCtrlDat.FieldByName("GDV").Value());
      }
      return true;
    });
  }
  ButtonGDVClick();
}

void TFormCtrl::ButtonGDVClick() {
  if (!AskYes("ЗГДВ = НГДВ ?", "Ви впевнені, що хочете встановити ЗГДВ (мг/м3) рівним нормативам?")) return;
  // An empty standard empties the limit in either scope.
  ApplyToScope(*this, CheckBoxAll->isChecked(), QueryCtrl, TabCtrl, [](DataSet& row) {
    row.FieldByName("ZGDV").SetValue(row.FieldByName("GDV").Value());
    return true;
  });
}

std::map<double, std::string> TFormCtrl::mainSourceMarks() const {
  std::map<double, std::string> marks;
  rt::data::Table sources;
  sources.SetDatabaseName(Data->DozvilPath);
  sources.SetTableName("IST.DB");
  sources.Open();
  for (sources.First(); !sources.Eof(); sources.Next())
    marks.emplace(NumberOrZero(sources.FieldByName("ISTOCHN")), sources.FieldByName("BASE_IST").AsString());
  sources.Close();
  return marks;
}

void TFormCtrl::ButtonFillZGDVClick() {
  if (!FormZgdvFill) return;
  FormZgdvFill->CheckBoxAll->setChecked(CheckBoxAll->isChecked());
  if (FormZgdvFill->ShowModal() != rt::ui::mrOk) return;
  const int sources = FormZgdvFill->RadioGroupIst->ItemIndex();  // 0 main, 1 other, 2 all
  const bool fromStandard = FormZgdvFill->RadioGroupVal->ItemIndex() == 1;
  const bool all = FormZgdvFill->CheckBoxAll->isChecked();
  const bool noZeros = FormZgdvFill->CheckBoxNoZeros->isChecked();

  // The control points hold no main-source mark: it comes from the sources
  // table, as for the emission totals.
  std::map<double, std::string> marks;
  if (ControlPointMode && sources != 2) marks = mainSourceMarks();
  DataSet& control = *CtrlSource;
  if (control.Active()) control.Close();
  control.Open();
  CloseAfter closing(control);
  ApplyToScope(*this, all, QueryCtrl, TabCtrl, [&](DataSet& row) {
    if (!locateEmission(control, row)) return false;
    if (sources != 2) {
      std::string mark;
      if (!ControlPointMode) {
        mark = control.FieldByName("BASE_IST").AsString();
      } else if (const auto m = marks.find(NumberOrZero(row.FieldByName("ISTOCHN"))); m != marks.end()) {
        mark = m->second;
      }
      if (mainSource(mark) != (sources == 0)) return false;
    }
    Field& limit = row.FieldByName("ZGDV");
    const Field& value =
        fromStandard ? row.FieldByName("GDV") : control.FieldByName(ControlPointMode ? "V_MG_M3" : "VIBR_MG");
    // "Не присвоювати нулі" leaves a row whose value is empty as it is.
    if (noZeros && value.IsNull()) return false;
    if (fromStandard)
      limit.SetValue(value.Value());
    else
      limit.SetAsFloat(NumberOrZero(value));
    return true;
  });
}

}  // namespace prep
