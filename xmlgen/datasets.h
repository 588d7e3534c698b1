// The data sets of the XML substantiation, declared once in the table
// xmlgen/datasets.txt (compiled in) and made from it.
//
// Each numbered data set is a query or an in-memory data set with its
// fields in the order in which the template engine looks for their
// elements: the data set's Tag is the tag of its element, a field's Tag the
// tag of the element it fills or the number of the child data set whose
// element stands there, its DisplayLabel the key list of that child (or ID,
// REF, F, TRIM, SKIP), and its display format the one a value is written
// in (xmlgen/genrep.h). Some numbers have variants, one of which the run
// registers by its settings. Two further queries (sources) fill the
// in-memory sets of the equipment groups and of the evolving sources.
//
// DocumentDataSets makes every one of them with its fields and owns them;
// the generator's data module holds one. The calculated fields are computed
// by handlers attached from outside (the routines of the calculated
// fields), by data-set number and field name or by the handler's name as
// the table gives it.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/data/types.h"
#include "xmlgen/genrep.h"

namespace rt::data {
class ClientDataSet;
class DataSet;
class Field;
class Query;
}  // namespace rt::data

namespace xmlgen {

// A fault in the table ("datasets.txt:12: ...") or a data set asked for by a
// name or number the table does not declare.
class DataSetDeclError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class DataSetKind {
  Query,   // a numbered query
  Memory,  // a numbered in-memory data set
  Source,  // a query without a number that fills an in-memory data set
};

enum class FieldRole {
  Data,        // a column of the query, a field of the in-memory set
  Calculated,  // computed for every record by a handler
  Empty,       // calculated, never assigned
  Link,        // where a child data set's element stands; never assigned
};

struct FieldDecl {
  std::string name;
  rt::data::FieldType type = rt::data::FieldType::String;
  int size = 0;  // text fields of in-memory sets
  FieldRole role = FieldRole::Data;
  int tag = 0;             // element tag, child data-set number, or 0
  bool child = false;      // the tag is a child data set's number
  std::string label;       // the DisplayLabel; empty: the field name
  std::string format;      // the display format
  bool switched = false;   // the run sets the tag before every document
  std::string where;       // "datasets.txt:12"
};

struct DataSetDecl {
  int number = -1;  // -1 for a source query
  std::string component;
  DataSetKind kind = DataSetKind::Query;
  int tag = 0;              // the element's tag
  std::string handler;      // the routine of the calculated fields, if any
  std::string filledBy;     // in-memory sets: "run" or the builder's name
  std::string fillSource;   // in-memory sets filled by the run: the source query
  std::string sql;          // queries and sources
  std::vector<FieldDecl> fields;
  std::string where;

  const FieldDecl* FindField(std::string_view name) const;  // without letter case
};

// Reads a table in the grammar of xmlgen/datasets.txt; `file` names it in
// messages. Checks each declaration on its own (element names and flags
// against the element table, tags, labels, kinds); throws DataSetDeclError.
std::vector<DataSetDecl> ParseDataSetDecls(std::string_view text, std::string_view file);

// Checks the declarations together: component names unique, numbers 0 to
// 99, every child link naming a declared number, every in-memory set's
// source declared. Throws DataSetDeclError.
void CheckDataSetDecls(const std::vector<DataSetDecl>& decls);

// The compiled-in table, read and checked at the first call.
const std::vector<DataSetDecl>& DocumentDataSetDecls();

// The data sets of the document are registered under the numbers 0 to 90.
inline constexpr int kDocumentDataSetCount = 91;

// One embedded table file (made by the build).
struct DataSetSource {
  const char* file;
  const char* text;
};

// The settings that choose the variant registered under a number.
struct DataSetChoice {
  int T13Group2TP = 0;  // < 1: data sets 12, 13 by substance; else by 2-TP code
  int T62Mode = 0;      // ≠ 0: data set 14 of the organised sources only; 0: all
  int T9NMode = 0;      // ≠ 0: data sets 47-49, 51-53 by standards group; 0: by substance
};

// The value of one calculated field for the record being computed; null
// leaves it empty.
using FieldCalc = std::function<rt::data::Variant(rt::data::DataSet& DataSet)>;
// A routine that assigns the calculated fields of the record being computed.
using CalcFieldsHandler = std::function<void(rt::data::DataSet& DataSet)>;

class DocumentDataSets {
 public:
  // Makes every declared data set, closed: queries with their text and
  // persistent fields, in-memory sets with their fields (CreateDataSet opens
  // one empty), the source queries with the fields of their columns.
  DocumentDataSets();
  explicit DocumentDataSets(const std::vector<DataSetDecl>& decls);
  ~DocumentDataSets();
  DocumentDataSets(const DocumentDataSets&) = delete;
  DocumentDataSets& operator=(const DocumentDataSets&) = delete;

  const std::vector<DataSetDecl>& Decls() const { return decls_; }

  // A data set by its component name (without letter case); DataSetDeclError
  // when the table declares none.
  rt::data::DataSet& Component(std::string_view name) const;
  rt::data::Query& QueryComponent(std::string_view name) const;          // queries and sources
  rt::data::ClientDataSet& MemoryComponent(std::string_view name) const;  // in-memory sets
  // The components declared under a number, variants in table order (none:
  // an empty list).
  std::vector<rt::data::DataSet*> Variants(int number) const;
  // The component registered under a number by these settings.
  rt::data::DataSet& Chosen(int number, const DataSetChoice& choice) const;

  // Gives every query and source the database folder.
  void SetDatabaseName(const std::string& folder);
  // Closes every data set.
  void CloseAll();

  // The handler of the calculated field `field` of every variant of data set
  // `number` that declares it as calculated; DataSetDeclError when none does.
  void AttachCalcField(int number, std::string_view field, FieldCalc calc);
  // The handler named `handler` in the table, for every data set that names
  // it; DataSetDeclError when none does. It runs before the field handlers.
  void AttachCalcFields(std::string_view handler, CalcFieldsHandler calc);
  // Every data set that computes fields takes the handler that `handlerOf`
  // gives for its component name (an empty one leaves it as it is): the
  // routines of the calculated fields bind so (xmlgen::CalcFieldsHandlerOf).
  void AttachCalcFields(const std::function<CalcFieldsHandler(std::string_view component)>& handlerOf);
  // The calculated fields that nothing computes yet ("12 QueryBasesPolVol
  // CATEGORY"), for the run to check before a document.
  std::vector<std::string> CalcFieldsWithoutHandler() const;

  // Writes the data sets 0 to 90 into the engine's table: each number's
  // component or the variant the settings choose; the slots without a data
  // set are cleared.
  void Register(std::array<rt::data::DataSet*, kXmlDataSetCount>& slots, const DataSetChoice& choice) const;

 private:
  struct Entry;
  Entry& entry(std::string_view name) const;
  void computeCalcFields(Entry& e, rt::data::DataSet& ds);

  std::vector<DataSetDecl> decls_;
  std::vector<std::unique_ptr<Entry>> entries_;
};

}  // namespace xmlgen
