// The first stage of the page's table build: the technological standards
// TN.DB and the proposals CTRL.DB, made and filled from the emission totals
// (or the companion's control points of the year), and an older CTRL.DB
// brought to the full layout.
#include <filesystem>
#include <map>
#include <utility>

#include "common/layouts.h"
#include "common/sqltext.h"
#include "prep/control/f_ctrl.h"
#include "prep/kit/dat.h"
#include "prep/kit/fileops.h"
#include "prep/kit/rebuild.h"
#include "runtime/data/clientdataset.h"
#include "runtime/tables/table.h"
#include "runtime/text/datetime.h"
#include "runtime/text/strings.h"

namespace prep {

namespace fs = std::filesystem;
namespace tb = rt::tables;
using rt::data::DataSet;
using rt::data::Field;

namespace {

// Fields whose absence makes an existing CTRL.DB outdated. Without one of
// the standard fields its rows are built afresh from the emissions and take
// the values entered before; without the mass flow or the marks every row
// is kept as it was and those two are worked out again.
const std::vector<std::string> kStandardFields = {"GDV", "ZGDV2", "GDV2"};
const std::vector<std::string> kFlowFields = {"GG", "EXCL"};

// The organised sources: a Latin or a Cyrillic capital O.
const char* const kOrganised = "TYPE_IST = 'O' OR TYPE_IST = 'О'";

bool lacksAny(const std::vector<tb::FieldDef>& fields, const std::vector<std::string>& names) {
  for (const auto& name : names) {
    bool found = false;
    for (const auto& f : fields) found = found || rt::text::equalsNoCase(f.name, name);
    if (!found) return true;
  }
  return false;
}

double numberOf(const Field& f) { return f.IsNull() ? 0.0 : f.AsFloat(); }

// Both of the source row's ISTOCHN and SUBST are 0 or empty.
bool withoutKey(const DataSet& source) {
  return numberOf(source.FieldByName("ISTOCHN")) == 0 && numberOf(source.FieldByName("SUBST")) == 0;
}

using Key = std::pair<double, double>;
Key keyOf(const DataSet& ds) { return {numberOf(ds.FieldByName("ISTOCHN")), numberOf(ds.FieldByName("SUBST"))}; }

}  // namespace

std::string AppendExclusionMarks(std::string excl, const std::string& from) {
  const auto holds = [](const std::string& text, const char* mark) {
    return rt::text::findNoCase(text, mark) != std::string::npos;
  };
  for (const char* mark : {"8.1", "9.1", "9.2", "12.1"})
    if (holds(from, mark) && !holds(excl, mark)) {
      // Tables give text back without its trailing blanks: a mark never
      // joins the one before it.
      if (!excl.empty() && excl.back() != ' ') excl += ' ';
      excl += std::string(mark) + " ";
    }
  return excl;
}

void TFormCtrl::chooseCtrlSource() {
  const int year = CurrentYear();
  const std::string db = Data->DBPath + "\\";
  ControlPointMode = FileExists(db + "KTVX_" + std::to_string(year) + ".DBF");
  if (ControlPointMode) {
    // Made from the query as designed at every build, so that another
    // database or another year names its own file.
    std::string sql = ktvSql_;
    common::ReplaceInSQL(sql, "KTV_BASE_FILE", common::TableReference(db + "KTV_" + std::to_string(year) + ".DBF"));
    if (QueryCtrlKtv.Active()) QueryCtrlKtv.Close();
    QueryCtrlKtv.SQL.SetText(sql);
    CtrlSource = &QueryCtrlKtv;
  } else {
    CtrlSource = &QueryCtrlDat;
  }
  if (CtrlSource->Active()) CtrlSource->Close();
  CtrlSource->SetDatabaseName(Data->DBPath);
}

void TFormCtrl::fillProposals(rt::data::Table& table) {
  DataSet& source = *CtrlSource;
  source.SetFilter(kOrganised);
  source.SetFiltered(true);
  struct Unfiltered {
    DataSet& source;
    ~Unfiltered() {
      source.Close();
      source.SetFiltered(false);
      source.SetFilter({});
    }
  } unfiltered{source};
  source.Open();
  table.Open();
  for (source.First(); !source.Eof(); source.Next()) {
    if (withoutKey(source)) continue;
    table.Append();
    table.FieldByName("ISTOCHN").SetValue(source.FieldByName("ISTOCHN").Value());
    table.FieldByName("SUBST").SetValue(source.FieldByName("SUBST").Value());
    if (ControlPointMode) {
      // The control point's emission as the mass flow and the approved
      // limit, its number as the sampling place.
      const double gs = numberOf(source.FieldByName("V_G_S"));
      table.FieldByName("GG").SetAsFloat(gs * 3600);
      table.FieldByName("ZGS").SetAsFloat(gs);
      const Field& point = source.FieldByName("C_POINT");
      if (!point.IsNull()) table.FieldByName("SAMPL").SetAsString(point.AsString());
      table.Post();
      continue;
    }
    const double flowGh = numberOf(source.FieldByName("VIBR_KG")) * 1000;
    table.FieldByName("GG").SetAsFloat(flowGh);
    table.FieldByName("EXCL").SetAsString(AppendExclusionMarks({}, source.FieldByName("EXCL").AsString()));
    const Field& mg = source.FieldByName("VIBR_MG");
    if (!mg.IsNull() && mg.AsFloat() > 0) {
      const Field& r1 = source.FieldByName("RASHOD1");
      const Field& r2 = source.FieldByName("RASHOD2");
      const Field& group = source.FieldByName("GR_NORM");
      // Particles emitted above the substance's mass-flow range take the
      // limit of 50 mg/m3 from its upper bound on.
      if (!group.IsNull() && group.AsInteger() == 1 && flowGh > numberOf(r1) && flowGh > numberOf(r2)) {
        if (!r2.IsNull()) table.FieldByName("RASHOD1").SetValue(r2.Value());
        if (!r1.IsNull()) table.FieldByName("RASHOD2").SetValue(r1.Value());
        table.FieldByName("GDV").SetAsFloat(50);
        table.FieldByName("ZGDV").SetAsFloat(50);
      } else {
        if (!r1.IsNull()) table.FieldByName("RASHOD1").SetValue(r1.Value());
        if (!r2.IsNull()) table.FieldByName("RASHOD2").SetValue(r2.Value());
        const Field& gdv = source.FieldByName("GDV");
        if (!gdv.IsNull()) {
          table.FieldByName("GDV").SetValue(gdv.Value());
          table.FieldByName("ZGDV").SetValue(gdv.Value());
        }
      }
    }
    table.FieldByName("ZGS").SetAsFloat(numberOf(source.FieldByName("VIBR_GS")));
    table.Post();
  }
  table.Close();
}

void TFormCtrl::refreshProposals(rt::data::Table& table) {
  // The emission of every source and substance: its mass flow in g/h and,
  // outside the control-point mode, its marks.
  DataSet& source = *CtrlSource;
  std::map<Key, std::pair<double, std::string>> emissions;
  source.Open();
  for (source.First(); !source.Eof(); source.Next())
    emissions.emplace(keyOf(source), ControlPointMode
                                         ? std::pair{numberOf(source.FieldByName("V_G_S")) * 3600, std::string()}
                                         : std::pair{numberOf(source.FieldByName("VIBR_KG")) * 1000,
                                                     source.FieldByName("EXCL").AsString()});
  source.Close();
  table.Open();
  for (table.First(); !table.Eof(); table.Next()) {
    const auto found = emissions.find(keyOf(table));
    if (found == emissions.end()) continue;
    table.Edit();
    table.FieldByName("GG").SetAsFloat(found->second.first);
    if (!ControlPointMode)
      table.FieldByName("EXCL").SetAsString(AppendExclusionMarks(table.FieldByName("EXCL").AsString(), found->second.second));
    table.Post();
  }
  table.Close();
}

bool TFormCtrl::BuildProposalTables() {
  EnsureTable(Data->DozvilPath, "TN.DB");
  TabTN.SetDatabaseName(Data->DozvilPath);
  chooseCtrlSource();
  TabCtrl.SetDatabaseName(Data->DozvilPath);

  const common::Layout& layout = common::GetLayout("CTRL.DB");
  const std::string spelled = Data->DozvilPath + "\\" + layout.name;
  bool standards = false, flow = false;
  rt::data::ClientDataSet saved;
  if (FileExists(spelled)) {
    const auto fields = tb::Table::readFields(RealPath(spelled));
    standards = lacksAny(fields, kStandardFields);
    flow = lacksAny(fields, kFlowFields);
    if (!standards && !flow) return false;
    rt::data::Table old;
    old.SetDatabaseName(Data->DozvilPath);
    old.SetTableName(layout.name);
    SaveRows(old, saved);
  }

  // The table is made beside the old one: its rows from the source (unless
  // every older row is kept), the older rows put back, and the mass flow and
  // marks of kept rows worked out again; only then does it take the place.
  ReplaceTable(Data->DozvilPath, layout.name, layout.fieldDefs(), [&](const std::string& path) {
    rt::data::Table table;
    table.SetDatabaseName(fs::path(path).parent_path().string());
    table.SetTableName(fs::path(path).filename().string());
    if (!flow) fillProposals(table);
    if (standards)
      MergeRows(saved, table, {{"ISTOCHN", "SUBST"}, {}});
    else if (flow)
      MergeRows(saved, table, {});
    if (flow) refreshProposals(table);
  });
  return true;
}

}  // namespace prep
