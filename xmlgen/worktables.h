// The working tables and in-memory data sets of an XML run that the
// generator builds beyond the tables it shares with the document generator.
//
// A run rebuilds, in this order: the vent-share tables
// (common::BuildVentShares, common::BuildVentEmissions with
// common::EmissionWeight::TonnesPerYear: this program weighs NSOSTAV.DB by
// the annual emission), DOZVIL\TSAME.DB (common::BuildSameSourcesTable with
// this program's T92SMode), 2TP.DB when grouping by 2-TP code
// (common::BuildTable2tp), then here DOZVIL\APKX.DB for object class 1 and
// the in-memory sets of the technological standards and of the emergency
// measures. Every table is written whole beside the old one and takes its
// place only when whole, so a run that stops leaves no half table.
//
// Folders are spelled as the programs spell them: dbPath is the database
// folder, without a trailing separator.
#pragma once

#include <string>

#include "runtime/data/clientdataset.h"
#include "runtime/data/dataset.h"

namespace xmlgen {

// DOZVIL\APKX.DB from the cash flows DOZVIL\APK.DB over the quarters of
// DOZVIL\Kvart.DB: for every clause (in DodPK order) and every quarter of
// the range, CLAUSE, YEAR, KVART (1 to 4) and MONEY, the absolute amount of
// the clause's column Kvartal1, Kvartal2 ... (an empty amount is 0). False,
// without a message, when APK.DB is missing; false after the box
// "Помилка при створенні внутрішньої таблиці потоків коштів" (title
// "Помилка", error icon) on any other failure. A failed build leaves the
// previous table.
bool BuildCashFlowTable(const std::string& dbPath);

// The in-memory sets of the technological standards, made anew (empty, with
// exactly their data fields; calculated fields added to them beforehand
// stay):
// - allowed emissions: ISTOCHN Float, CODE_PUS String 20, GR_OBLIK Float,
//   SUBST Float, NAME_SUBST String 255, ZGDV Float, TERMIN DateTime,
//   MARK String 255;
// - their control: ISTOCHN Float, CODE_PUS String 20, SUBST Float, TERMIN
//   DateTime, PERIOD String 20, METHOD String 255, POINT String 255;
// - the standards: ISTOCHN Float, CODE_PUS String 20, SUBST Float, GR_OBLIK
//   Float, NAME_SUBST String 255, TNORM Float, COND String 255, MARK
//   String 255.
void CreateTechNormSets(rt::data::ClientDataSet& cdsTechAllow, rt::data::ClientDataSet& cdsTechCtrl,
                        rt::data::ClientDataSet& cdsTechNorm);

// Makes the three sets anew and fills them from DOZVIL\TN.DB with SUB.DB's
// group and name, in ISTOCHN, CODE_PUS, SUBST order: an allowed row for each
// of TEND (with ZGDV) and TEND2 (with ZGDV2) that is set; a control row for
// each of TBEGIN and TBEGIN2 that is set when PERIOD is; a standard row for
// TNORM ("Поточний норматив " and NormConditionText) and TNORM2
// ("Перспективний норматив " and NormConditionText2). The sets are left on
// their first rows. Errors are thrown to the caller.
void BuildTechNormSets(const std::string& dbPath, rt::data::ClientDataSet& cdsTechAllow,
                       rt::data::ClientDataSet& cdsTechCtrl, rt::data::ClientDataSet& cdsTechNorm);

// The in-memory sets of the emergency measures, made anew (empty, with
// exactly their data fields; calculated fields added beforehand stay): the
// situations (NebOb, Misce String 255, Zachod, Likvid Memo, Zh, Lk String 255:
// the two memos as text, by which the children are filtered), the substances
// in use (NRKateg, NRName, SI_SM String 255, MCode, NRMasa Float), the
// identification (Kateg2, Ident String 255, MCode2 Float) and the substances
// emitted (GR_OBLIK, ZabRech Float, NAME_SUBST String 120), the children
// with the six keys of their situation.
void CreateMeasuresSets(rt::data::ClientDataSet& CdsAMero, rt::data::ClientDataSet& CdsAMero2,
                        rt::data::ClientDataSet& CdsAMero3, rt::data::ClientDataSet& CdsAMero4);

// Makes the four sets anew and fills them from DOZVIL\ZachNS.DB, in its
// order, with the printed substance of DOZVIL\SUBA.DB (SUBST_N, GR_OBLIK,
// NAME_SUBST) of its ZabRech: a situation row whenever NebOb, Misce, Zachod
// or Likvid differs from the situation appended last; a substance in use
// for a row with NRName, an identification for a row with Ident, a
// substance emitted for a row whose ZabRech has a printed substance. The
// sets are left on their first rows. Errors are thrown to the caller.
void BuildMeasuresSets(const std::string& dbPath, rt::data::ClientDataSet& CdsAMero,
                       rt::data::ClientDataSet& CdsAMero2, rt::data::ClientDataSet& CdsAMero3,
                       rt::data::ClientDataSet& CdsAMero4);

// The short code of a substance in the marks of the technological
// standards: 301, 304, 11815 "NOx"; 330 "SO2"; 337 "CO"; any other "PM" in
// the 2-TP group 3000, else empty.
std::string PollutantShortCode(long long subst, long long grOblik);

// The condition of a technological standard from the current row's EQUIP,
// FUEL, FUEL_STATE and CONDITION (NormConditionText2: EQUIP2, FUEL2,
// FUEL_STATE2, CONDITION2), texts as stored: "установка: " + EQUIP + ", "
// when EQUIP is set, FUEL + ", " when it is set, FUEL_STATE + " паливо, "
// when it is set, then CONDITION.
std::string NormConditionText(rt::data::DataSet& DataSet);
std::string NormConditionText2(rt::data::DataSet& DataSet);

}  // namespace xmlgen
