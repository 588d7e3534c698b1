// Keep-one-site pruning: reduces a database to one industrial site by
// deleting every row that belongs to another site from the system's site
// table and from the companion tables of sites, sources of release,
// sources, emissions, gas cleaning, salvo emissions and control proposals.
#pragma once

#include <memory>
#include <set>
#include <stdexcept>
#include <string>

namespace rt::tables {
class Table;
}

namespace prep {

// The pruning refused to start: a table it would write cannot be opened for
// writing, lacks a field it compares, or cannot lose rows. Nothing was
// deleted. The message names every such table, one a line.
class KeepOneSiteRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The holder of the pruning; never shown. Each step scans one table and
// calls the next; the source step runs the per-source steps for every
// source it removes. A table that does not exist has nothing to prune and
// is passed over. Before the first deletion every table that exists is
// opened for writing and its fields are checked (KeepOneSiteRefused); a
// failure after that (a table damaged or taken away meanwhile) ends the run
// where it happens, and rows deleted so far stay deleted.
class TFormVib_Vir2 {
 public:
  TFormVib_Vir2();
  ~TFormVib_Vir2();

  // Folder: the database folder; Number: the kept site's number as text;
  // Name: its name (not used by the deletion). Throws on failure.
  void KeepOneSite(const std::string& Folder, const std::string& Number, const std::string& Name);

  // The steps, in their order.
  void Sos();    // DOZVIL\PRPL.DB by PROMPL
  void Sos1();   // PROM_PL.DBF by PROM_PL
  void Sos2();   // IST_VID.DBF by PROM_PL
  void Sos3();   // ISTOCHN.DBF by PROM_PL, with the per-source steps
  void Sos4(const std::string& source);   // DOZVIL\VIBR.DB
  void Sos5(const std::string& source);   // DOZVIL\VIBRS.DB
  void Sos6(const std::string& source);   // SOSTAV.DBF
  void Sos7(const std::string& source);   // SOST_VID.DBF
  void Sos8(const std::string& source);   // EFF_GOU.DBF
  void Sos9(const std::string& source);   // IST_Z_I.DBF by Z_IST
  void Sos10(const std::string& source);  // IST_Z_V.DBF by Z_IST
  void Sos11(const std::string& source);  // DOZVIL\CTRL.DB
  void Sos12(const std::string& source);  // IST_V_GO.DBF, with SPIS_PG.DBF
  void Sos13(const std::string& unitType);  // SPIS_PG.DBF by CODE_GOU

  // A field's value as the text the comparison uses ("" for an empty value,
  // a whole number without decimals).
  static std::string FieldText(rt::tables::Table& table, int field, int64_t row);

 private:
  // Opens every table of the run that exists for writing and checks its
  // fields; remembers which exist. Throws KeepOneSiteRefused.
  void checkTables();
  bool present(const std::string& relative) const { return present_.count(relative) > 0; }
  // Opens the table at the spelled path for writing; the field must exist.
  std::unique_ptr<rt::tables::Table> openTable(const std::string& relative, const std::string& field, int& index);
  // Deletes every row whose field text equals (deleteEqual) or differs from
  // the value; nothing when the table does not exist.
  void deleteMatching(std::unique_ptr<rt::tables::Table>& table, const std::string& relative, const std::string& field,
                      const std::string& value, bool deleteEqual);
  void collectUsedUnitTypes();

  std::unique_ptr<rt::tables::Table> TableAll;  // the top-level table being scanned
  std::unique_ptr<rt::tables::Table> TableDel;  // the per-source tables
  std::unique_ptr<rt::tables::Table> TableGOU;  // the gas-cleaning unit list
  std::string folder_;  // the database folder with a trailing separator
  std::string number_;  // the kept site's number as text
  std::set<std::string> present_;  // the tables of the run that exist
  // Gas-cleaning unit types still used by a unit that stays (units of sources
  // that are not removed); they are kept in SPIS_PG.DBF.
  std::set<std::string> usedUnitTypes_;
  std::set<std::string> removedSources_;
  bool unitTypesKnown_ = false;
};

}  // namespace prep
