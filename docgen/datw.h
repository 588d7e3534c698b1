// The Word-route data module TDataW: the data sets through which the document
// generator reads the system's own tables in <db>\DOZVIL (and a few tables at
// the root of the database folder), for the chapters of the Word route and
// for the table routines of TData.
//
// Every data set is a query in the local SQL dialect over table files named
// relative to the database folder ("DOZVIL\VIBR.DB", OBJECT.DBF, 2TP.DB) and
// has a fixed list of persistent fields: the readers see those fields only
// (QueryAPK alone has none and shows every column of its table). The module
// keeps no database of its own: the routine that opens a data set first sets
// its database to TData.DBPath (SetDatabase does that from the link below).
// The data sets are closed between uses.
//
// Fields that take part in the Word route carry a Tag above 0 (1: an empty
// value leaves three blanks; 3: an empty value removes the marker and the
// rest of its line); the marker word is the DisplayLabel. Several fields of
// one data set may carry the same word: they fill its occurrences in field
// order, so the order of the fields is part of the contract with the
// templates.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "runtime/data/clientdataset.h"
#include "runtime/data/datasource.h"
#include "runtime/data/query.h"

namespace docgen {

// What the module reads of the rest of the document generator. The shell
// points it at TData at start-up; until then the caller fills it in.
struct DataWLink {
  // TData.DBPath: the database folder, without a trailing separator.
  std::function<std::string()> DBPath = [] { return std::string(); };
  // TData.T92SMode: 1 groups alike sources of table 9.2, 0 does not.
  std::function<int()> T92SMode = [] { return 0; };
  // The settings the calculated fields read (REPORT.INI, loaded into TData):
  // the production header of tables 6.2 and 6.6 (0 to 4), the periodicity
  // text of table 12.1, the source names of tables 9.x, the 2-TP grouping
  // of tables 13.x.
  std::function<int()> T62proMode = [] { return 0; };
  std::function<int()> T12PerMode = [] { return 0; };
  std::function<int()> T92NMode = [] { return 0; };
  std::function<int()> T13Group2TP = [] { return 0; };
  // TData.LastSourceName: the production header that table 6.6 printed
  // last; its routine empties it before the run.
  std::function<std::string&()> LastSourceName = [text = std::make_shared<std::string>()]() -> std::string& {
    return *text;
  };
};

// The runs of the Word route that the two entries call (the Word route
// fills them in; an empty one does nothing).
struct WordRouteRuns {
  std::function<void()> WordBuildBases;
  std::function<void()> WordBuildPermit;
  std::function<void()> WordBuildApplication;
};

// A data set of one row: totals over the rows that its statement gives
// (the statement of the list it closes). Each total is the sum of one
// column over those rows, empty when every value is empty; other columns
// are not shown.
class TotalsQuery : public rt::data::Query {
 public:
  struct Total {
    std::string field;   // the field of the total row
    std::string column;  // the column of the statement that is summed
  };
  std::vector<Total> Totals;

 protected:
  void InternalOpen() override;
  bool InternalRefresh() override;

 private:
  rt::data::Record compute();
};

class TDataW {
 public:
  TDataW();
  ~TDataW();
  TDataW(const TDataW&) = delete;
  TDataW& operator=(const TDataW&) = delete;

  DataWLink Generator;
  WordRouteRuns WordRoute;

  // The entries of the Word route: the substantiation (WordBuildBases), the
  // permit and the application (WordBuildPermit, then WordBuildApplication).
  void MakeBasesDoc();
  void MakePermitDocs();

  // Rebuilds DOZVIL\TSAME.DB, the sources of T9X.DB with the base source of
  // their group, by TData.T92SMode (common::BuildSameSourcesTable): the table
  // 9.2 routine calls it once a run, when T9X.DB exists. Errors pass to the
  // caller; the previous table then stays.
  void BuildSameSourcesTable();

  // Sets the database of the data sets to TData.DBPath; each must be closed.
  void SetDatabase(std::initializer_list<rt::data::Query*> dataSets) const;
  // Every data set of the module (not the in-memory tables), in the order
  // they are declared; by name (nullptr when there is none).
  const std::vector<rt::data::Query*>& Queries() const { return queries_; }
  rt::data::Query* FindQuery(const std::string& name) const;

  // The text handlers of the chapter data sets' text fields: shown and
  // edited decoded from the stored text form, stored encoded.
  void GetText(rt::data::Field& Sender, std::string& Text, bool DisplayText);
  void SetText(rt::data::Field& Sender, const std::string& Text);

  // Calculated fields of the chapter data sets.
  void QueryIntroCalcFields(rt::data::DataSet& DataSet);
  void QueryPrPlDCalcFields(rt::data::DataSet& DataSet);
  void QueryIntroDZCalcFields(rt::data::DataSet& DataSet);
  void QueryIntroDZACalcFields(rt::data::DataSet& DataSet);
  void QueryEqRCalcFields(rt::data::DataSet& DataSet);
  void QueryUmovCalcFields(rt::data::DataSet& DataSet);

  // Calculated fields of the numbered tables' data sets (datw_calc.cpp).
  // Texts are composed in the stored text form; numbers become their text
  // with the program's decimal separator; LF is the character 10.
  void QueryTitleCalcFields(rt::data::DataSet& DataSet);
  void QueryNSCalcFields(rt::data::DataSet& DataSet);
  void Query_2_1CalcFields(rt::data::DataSet& DataSet);
  void Query_4_1CalcFields(rt::data::DataSet& DataSet);
  void Query_5_3CalcFields(rt::data::DataSet& DataSet);
  void Query_6_1_FULLCalcFields(rt::data::DataSet& DataSet);
  void Query_6_2_proCalcFields(rt::data::DataSet& DataSet);
  void Query_6_3CalcFields(rt::data::DataSet& DataSet);
  void Query_6_5CalcFields(rt::data::DataSet& DataSet);
  void Query_6_6CalcFields(rt::data::DataSet& DataSet);
  void Query_8_1CalcFields(rt::data::DataSet& DataSet);
  void Query_9_1CalcFields(rt::data::DataSet& DataSet);
  void Query_9_2CalcFields(rt::data::DataSet& DataSet);
  void Query_9__CalcFields(rt::data::DataSet& DataSet);
  void Query_91_subCalcFields(rt::data::DataSet& DataSet);
  void Query_91_infCalcFields(rt::data::DataSet& DataSet);
  void Query_92_subCalcFields(rt::data::DataSet& DataSet);
  void Query_92_infCalcFields(rt::data::DataSet& DataSet);
  void Query_91_subfCalcFields(rt::data::DataSet& DataSet);
  void Query_92_subfCalcFields(rt::data::DataSet& DataSet);
  void Query_92_inffCalcFields(rt::data::DataSet& DataSet);
  void Query_9_2SfmCalcFields(rt::data::DataSet& DataSet);
  void Query_12_1CalcFields(rt::data::DataSet& DataSet);
  void Query_12_1fCalcFields(rt::data::DataSet& DataSet);
  void Query_13_2CalcFields(rt::data::DataSet& DataSet);
  void Query_13_2SUMCalcFields(rt::data::DataSet& DataSet);
  void Query_13_1CalcFields(rt::data::DataSet& DataSet);
  void Query_13_1gCalcFields(rt::data::DataSet& DataSet);
  void Query_13_1SUMCalcFields(rt::data::DataSet& DataSet);
  void Query_13_1SUMgCalcFields(rt::data::DataSet& DataSet);

  // Substance code: the 2-TP group's text, LF, the substance's text; an
  // empty group gives "-" before the LF when `dash` is set; a group of
  // exactly 4 characters is printed with a leading "0" (01000 LF 301).
  static std::string SubstanceCode(const rt::data::Field& Group, const rt::data::Field& Subst, bool dash);
  // Rounded to 0.001 (half up) and written "#0.000", as the 13.x tables
  // print a value.
  static double Round3(double x);
  static std::string Format3(double x);
  // The total of table 13.x for the current substance of `substances` over
  // the productions of Query_13_2S: the detail set filtered by production
  // and substance, each of its values rounded to 0.001. The detail's filter
  // stays set; Query_13_2S goes back to its row. A substance without its
  // printed code (the emissions name one that SUBA.DB lacks) throws
  // MissingSubstance naming the production.
  struct MissingSubstance : std::runtime_error {
    explicit MissingSubstance(std::string production)
        : std::runtime_error("substance without its printed code"), Production(std::move(production)) {}
    std::string Production;
  };
  double SubstanceTotal(rt::data::DataSet& Substances, rt::data::DataSet& Detail);

  // Address text: postal code + " Укра#на, " (stored form) + region + " " +
  // city + ", " + street + ", буд." + house, then "/" + office when there
  // is one; no separator is dropped when a part is empty. The postal code
  // is written with five digits.
  static std::string AddressText(const rt::data::Field& Zip, const rt::data::Field& Region,
                                 const rt::data::Field& City, const rt::data::Field& Street,
                                 const rt::data::Field& House, const rt::data::Field& Office);
  // The number of a permit condition from its four level codes: "3.2." for
  // 3, 2, 0, 7; "1.2.3.4)" for 1, 2, 3, 4 (a 0 ends the number).
  static std::string ConditionNumber(const rt::data::Field& Code1, const rt::data::Field& Code2,
                                     const rt::data::Field& Code3, const rt::data::Field& Code4);

  // --- data sets of the Word route's chapters
  rt::data::Query QueryIntroD, QueryIntro, QueryPrPlD, QueryPrPl, QueryNostraD, QueryNeigD, QueryDevD,
      QueryTLinkD, QueryInd, QueryEq, QueryTehop, QueryBal, QueryEqR, QueryEqReg, QueryFilesD, QuerySzz, QueryEst,
      QueryIst, QueryUmov, QueryIntroDp, QueryPrPlDp, QueryPro2, QueryInfoCom, QueryRef, QueryResume, QueryIntroDZ,
      QueryIntroDZA;
  // The masters of the detail sets.
  rt::data::DataSource DataSourceInd, DataSourceEq, DataSourceTehop, DataSourceEqR;

  // --- data sets of the numbered tables
  rt::data::Query QueryTitle, Query_2_1, Query_4_1, QueryFuel, QueryGeo, Query_5_3;
  rt::data::Query Query_6_1_FULL, Query_6_1_GR_1, Query_6_1_GR_2, Query_6_1_GR_3, Query_6_1_GR_4, Query_6_1_FULLg;
  TotalsQuery Query_6_1_FULL_SUMMA, Query_6_1_GR_1_SUMMA, Query_6_1_GR_2_SUMMA, Query_6_1_GR_3_SUMMA,
      Query_6_1_GR_4_SUMMA;
  rt::data::Query Query_6_2_pro, Query_6_2_pro_add, Query_6_3, Query_6_5, Query_6_6, QueryBest, Query_Com;
  rt::data::Query Query_8_1, Query_8_1f, Query_8_1_TN;
  rt::data::Query Query_9_1Sf, Query_91_subf, Query_91_inff, Query_9_2Sf, Query_9_2Sfm, Query_92_subf,
      Query_92_inff, Query_9_2Sfn, Query_9_1S, Query_9_2S, Query_9_1_full, Query_9_2_full, Query_9_1_rang,
      Query_9_2_rang, Query_9__rang, Query_91_sub, Query_91_inf, Query_92_sub, Query_92_inf, Query_91_sub_gr,
      Query_91_inf_gr, Query_92_sub_gr, Query_92_inf_gr, Query_91_dum;
  rt::data::Query Query_10_1, QueryNS, QueryAPK, QueryKvart;
  rt::data::Query Query_12_1f, Query_12_1ff, Query_12_1, Query_12_1_gr;
  rt::data::Query Query_13_2S, Query_13_2, Query_13_2g, Query_13_2SUM, Query_13_1, Query_13_1g, Query_13_1SUM,
      Query_13_1SUMg;

  // In-memory tables filled by the table routines (closed until then):
  // table 6.3's kept rows, table 10.2's emergency measures, table 8.1's
  // technological standards.
  rt::data::ClientDataSet cds_6_3, cdsNS, cds8TN;

 private:
  void declare();
  void declareInMemory();
  void bindTableHandlers();
  // The production header of tables 6.2 and 6.6 by T62proMode.
  std::string productionHeader(rt::data::DataSet& DataSet, const char* nameField, bool table66);
  // The names of the source's sources of release in `releases`, filtered by
  // the source and put back afterwards, each followed by `after`, between
  // them `between`.
  std::string releaseNames(rt::data::DataSet& releases, const rt::data::Field& source, const char* between,
                           const char* after);
  void substanceTotalField(rt::data::DataSet& Substances, rt::data::DataSet& Detail);
  void grandTotalField(rt::data::DataSet& Total, rt::data::DataSet& Substances, rt::data::DataSet& Detail);
  // The substance codes whose missing printed code was reported in this
  // run of table 13.1 (emptied when its substance set opens).
  std::set<std::string> missingReported_;
  std::vector<rt::data::Query*> queries_;
};

// The one instance, created at start-up after TData.
extern TDataW* DataW;

}  // namespace docgen
