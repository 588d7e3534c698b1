// The 12.1 stage of the page's table build: table 12.1 in T12.DB, the
// emission-control measures per source and substance (or the substance's
// group of tables 9.x) from the proposals that give both a periodicity for
// the XML document and a start of control, with a second row where the
// proposal plans a perspective start of control.

#include "common/storedtext.h"
#include "prep/control/f_ctrl.h"
#include "prep/kit/dat.h"
#include "runtime/text/format.h"
#include "runtime/text/strings.h"

namespace prep {

using rt::data::DataSet;
using rt::data::Field;

namespace {

// The control measures of the proposals per source and substance as tables
// 9.x show it. Each column of SUBA.DB that SpecNamesSql switches is followed
// by a blank wherever it is selected, grouped or ordered; the join on SUBST
// has none and is never switched.
const char* const kTab12Sql =
    "SELECT C.ISTOCHN, sa.SUBST_GR AS SUBST, sa.NAME_SUBST_GR AS NAME_SUBST, sa.GR_OBLIK_GR AS GR_OBLIK,\n"
    "  MIN(C.ZGDV) AS MG_M3_MIN, SUM(C.ZGDV) AS MG_M3, SUM(C.ZGS) AS GS,\n"
    "  MIN(C.ZGDV2) AS MG_M3_MIN2, SUM(C.ZGDV2) AS MG_M32, SUM(C.ZGS2) AS GS2,\n"
    "  MAX(C.TEND) AS TEND, MAX(C.TEND2) AS TEND2, MAX(C.PER) AS PER, MAX(C.PERIOD) AS PERIODX,\n"
    "  MAX(C.TBEGIN) AS TBEGIN, MAX(C.TBEGIN2) AS TBEGIN2, MAX(C.METOD) AS METHOD, MAX(C.SAMPL) AS SAMPL\n"
    "FROM \"DOZVIL\\CTRL.DB\" C\n"
    "LEFT JOIN \"DOZVIL\\SUB.DB\" S ON S.SUBST=C.SUBST\n"
    "LEFT JOIN \"DOZVIL\\SUBA.DB\" sa ON sa.SUBST=C.SUBST\n"
    "WHERE (NOT ((C.PERIOD IS NULL) OR (C.TBEGIN IS NULL)))\n"
    "  AND ((C.EXCL NOT LIKE '%12.1%') OR (C.EXCL IS NULL))\n"
    "GROUP BY C.ISTOCHN, sa.SUBST_GR , sa.NAME_SUBST_GR , sa.GR_OBLIK_GR \n"
    "ORDER BY C.ISTOCHN, sa.GR_OBLIK_GR , sa.SUBST_GR ";

double numberOf(const Field& f) { return f.IsNull() ? 0.0 : f.AsFloat(); }

}  // namespace

std::string SpecNamesSql(std::string sql, bool groupNames) {
  static const std::pair<const char*, const char*> kColumns[] = {
      {"sa.SUBST ", "sa.SUBST_GR "}, {"sa.NAME_SUBST ", "sa.NAME_SUBST_GR "}, {"sa.GR_OBLIK ", "sa.GR_OBLIK_GR "}};
  for (const auto& [own, group] : kColumns)
    sql = groupNames ? rt::text::replaceAllNoCase(sql, own, group) : rt::text::replaceAllNoCase(sql, group, own);
  return sql;
}

void TFormCtrl::setupT12DataSets() {
  QueryTab12.Name = "QueryTab12";
  QueryTab12.SQL.SetText(kTab12Sql);
  // Registered so that closing the page closes it; only the build opens it.
  AddDataSet(QueryTab12, DataFolder::Database);
}

// Table 12.1, from the control measures of the proposals.
bool TFormCtrl::BuildT12Table() {
  for (DataSet* ds : std::initializer_list<DataSet*>{&QueryTab12, &Tab12, &Tab12s})
    if (ds->Active()) ds->Close();
  Tab12.SetDatabaseName(Data->DozvilPath);
  Tab12s.SetDatabaseName(Data->DozvilPath);
  QueryTab12.SetDatabaseName(Data->DBPath);
  return buildOutputTable("T12.DB", [this](const std::string& path) {
    fillNewTable(path, {&QueryTab12}, [this](rt::data::Table& table) { fillT12(table); });
  });
}

void TFormCtrl::fillT12(rt::data::Table& table) {
  const bool periodXml = CheckBoxPerX->isChecked();
  // Rows per substance group of tables 9.x, or per substance.
  QueryTab12.SQL.SetText(SpecNamesSql(QueryTab12.SQL.Text(), CheckBox3000->isChecked()));
  QueryTab12.Open();
  table.Open();
  const auto field = [this](const char* name) -> const Field& { return QueryTab12.FieldByName(name); };
  // The periodicity text of the documents for a row starting on `start`.
  const auto period = [&](const Field& start) {
    if (!periodXml) return field("PER").Value();
    return rt::data::Variant::string(field("PERIODX").AsString() + common::EncodeStoredText(",\n починаючи з ") +
                                     start.AsString());
  };
  const auto append = [&](const Field& start, const Field& end) {
    table.Append();
    for (const char* name : {"ISTOCHN", "SUBST", "NAME_SUBST", "GR_OBLIK", "SAMPL", "PERIODX"})
      table.FieldByName(name).SetValue(field(name).Value());
    table.FieldByName("METOD").SetValue(field("METHOD").Value());
    table.FieldByName("TBEGIN").SetValue(start.Value());
    table.FieldByName("TEND").SetValue(end.Value());
    table.FieldByName("PERIOD").SetValue(period(start));
    table.Post();
  };
  for (QueryTab12.First(); !QueryTab12.Eof(); QueryTab12.Next()) {
    if (numberOf(field("ISTOCHN")) == 0 && numberOf(field("SUBST")) == 0) continue;
    append(field("TBEGIN"), field("TEND"));
    if (!field("TBEGIN2").IsNull()) append(field("TBEGIN2"), field("TEND2"));
  }
  table.Close();
  QueryTab12.Close();
}

}  // namespace prep
