// The companion fallback queries of TData: where a database folder lacks
// the DOZVIL table a table routine tests, the routine reads the companion
// product's dBase tables at the root of the folder instead (OBJECT.DBF,
// SOSTAV.DBF, ISTOCHN.DBF ...), with the vent-share tables NSOSTAV.DB and
// NSOST_VID.DB, the working table intNDI.db and the reference bases PDK.DBF
// and OBLIK.DBF of the reference folder. TData derives from this class, so
// the queries are TData's (TData.Query_6_2 ...).
//
// Each query is declared once (dat_queries.cpp) with its text as designed,
// naming the reference bases by placeholders, and its persistent fields.
// Opening a query prepares it anew from that text: its database becomes
// TData.DBPath, PDK_BASE_FILE and OBLIK_BASE_FILE become the quoted paths
// of the reference folder's PDK.DBF and OBLIK.DBF, KTI_BASE_FILE and
// KTV_BASE_FILE those of <db>\KTI_<year>.DBF and <db>\KTV_<year>.DBF of
// ControlPointYear, and the parameters USUAL0..5 and HAZARD0..5 of the
// table 6.1 queries the first six bounds of TData.Usual and TData.Hazard.
// A query opened again after another folder was chosen names that
// folder's files.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "docgen/gasvelocity.h"
#include "runtime/data/query.h"

namespace docgen {

// What the queries read of TData (bound by TData; until then the caller
// fills it in).
struct CompanionLink {
  std::function<std::string()> DBPath = [] { return std::string(); };   // the database folder
  std::function<std::string()> NSIPath = [] { return std::string(); };  // the reference folder
  // The bounds of the hazard-class ranges of table 6.1 (REPORT.INI
  // [HAZARD_CLASS] Usual0.. and Hazard0..), by index.
  std::function<int(int)> Usual = [](int) { return 0; };
  std::function<int(int)> Hazard = [](int) { return 0; };
};

class CompanionQueries {
 public:
  CompanionQueries();
  ~CompanionQueries();
  CompanionQueries(const CompanionQueries&) = delete;
  CompanionQueries& operator=(const CompanionQueries&) = delete;

  CompanionLink Companion;
  // The year whose control-point tables Query_12_1 reads: the table 12.1
  // routine sets it from the text of BASE_Y of QueryTitle's first row.
  std::string ControlPointYear;

  // The exit velocity of tables 6.2 and 6.3 (docgen/gasvelocity.h).
  static GasExit GasVelocity(int model, double flow, double D, double X, double Y) {
    return docgen::GasVelocity(model, flow, D, X, Y);
  }

  // Every companion query, in the order declared; by name (nullptr when
  // there is none).
  const std::vector<rt::data::Query*>& CompanionSets() const { return queries_; }
  rt::data::Query* FindCompanionSet(const std::string& name) const;
  // What opening does before the query runs (see above).
  void PrepareCompanionSet(rt::data::Query& query);

  rt::data::Query QueryTitle, Query_2_1, Query_4_1, Query_5_2, Query_5_3;
  rt::data::Query Query_6_1_FULL, Query_6_1_GR_1, Query_6_1_GR_2, Query_6_1_GR_3, Query_6_1_GR_4;
  rt::data::Query Query_6_1_FULL_SUMMA, Query_6_1_GR_1_SUMMA, Query_6_1_GR_2_SUMMA, Query_6_1_GR_3_SUMMA,
      Query_6_1_GR_4_SUMMA;
  rt::data::Query Query_6_2, Query_6_3, Query_6_4, Query_6_5, Query_6_6;
  rt::data::Query Query_8_1, Query_9_1S, Query_9_1, Query_9_2S, Query_9_2, Query_10_1, Query_12_1;
  rt::data::Query Query_13_1, Query_13_1SUM, Query_13_2S, Query_13_2, Query_13_2SUM;

  // Calculated fields (the fields the declarations mark as left empty have
  // no code: they print empty). COR_CODE is the text of GR_OBLIK (empty
  // when none), LF and the text of SUBST; numbers become their plain text;
  // 3.6 turns g/s into kg/h.
  void QueryTitleCalcFields(rt::data::DataSet& DataSet);       // QueryTitle, Query_5_2: nothing
  void Query_2_1CalcFields(rt::data::DataSet& DataSet);        // NUMBER
  void Query_4_1CalcFields(rt::data::DataSet& DataSet);        // NUMBER
  void Query_6_1_FULLCalcFields(rt::data::DataSet& DataSet);   // NUMBER, COR_CODE; FULL and GR_1..GR_4
  void Query_5_3CalcFields(rt::data::DataSet& DataSet);        // NUMBER, COR_CODE, GDK
  void Query_6_2CalcFields(rt::data::DataSet& DataSet);
  void Query_6_3CalcFields(rt::data::DataSet& DataSet);
  void Query_6_4CalcFields(rt::data::DataSet& DataSet);
  void Query_6_5CalcFields(rt::data::DataSet& DataSet);
  void Query_6_6CalcFields(rt::data::DataSet& DataSet);
  void Query_8_1CalcFields(rt::data::DataSet& DataSet);
  void Query_9_1CalcFields(rt::data::DataSet& DataSet);
  void Query_9_2CalcFields(rt::data::DataSet& DataSet);
  void Query_13_2CalcFields(rt::data::DataSet& DataSet);       // nothing

 private:
  struct Designed {
    rt::data::Query* query;
    std::string text;
  };
  std::vector<rt::data::Query*> queries_;
  std::vector<Designed> designed_;
};

}  // namespace docgen
