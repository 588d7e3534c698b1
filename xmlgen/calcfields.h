// The calculated fields of the XML document's data sets: one handler per
// data set (or group of alike data sets), called whenever a record is
// fetched, reading the record's fields by name and assigning its calculated
// fields. Child-link fields are never assigned. Texts a handler puts
// together are in the stored text form where the stored form differs, since
// the engine decodes every string value when it writes it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/data/dataset.h"

namespace xmlgen {

// The term in whole years from a start to an end date (serial days):
// ((year(E) - year(S)) * 12 + month(E) - month(S) + 1) div 12, truncating
// toward zero. Both dates empty give 0; one empty date gives no term.
std::optional<int> TermInYears(std::optional<int32_t> start, std::optional<int32_t> end);

// Handlers, named after their first data set (numbers of the document in
// brackets).
void QueryBasesMainCalcFields(rt::data::DataSet& DataSet);       // 0
void QueryBasesPolVolCalcFields(rt::data::DataSet& DataSet);     // 12, both variants
void QueryBasesSrcEmisCalcFields(rt::data::DataSet& DataSet);    // 14, both variants
void QueryBasesSrcEmisEqCalcFields(rt::data::DataSet& DataSet);  // 15
void QueryBasesSrcEmisPolCalcFields(rt::data::DataSet& DataSet); // 16, 24
void QueryBasesEvoPolCalcFields(rt::data::DataSet& DataSet);     // 18
void QueryBasesGouEqCalcFields(rt::data::DataSet& DataSet);      // 20
void QueryDevCalcFields(rt::data::DataSet& DataSet);             // 28
void QueryFuelCalcFields(rt::data::DataSet& DataSet);            // 38
void QueryBasesSalvoSubCalcFields(rt::data::DataSet& DataSet);   // 39
void QueryReq11CalcFields(rt::data::DataSet& DataSet);           // 43, 45
void QueryReq111CalcFields(rt::data::DataSet& DataSet);          // 44
void QueryBSrcRangeCalcFields(rt::data::DataSet& DataSet);       // 46
void QueryOMeroCalcFields(rt::data::DataSet& DataSet);           // 54
void QueryBasesRegInfoCalcFields(rt::data::DataSet& DataSet);    // 65
void QueryTechRangeCalcFields(rt::data::DataSet& DataSet);       // 86
// The handler of the data sets whose handler assigns nothing
// (QueryBasesIndDesc, QueryBasesIndEq, QueryBasesGouEqPol).
void NoCalcFields(rt::data::DataSet& DataSet);

// Which data set carries which handler.
struct CalcFieldsBinding {
  int number;           // the data set's number in the document; -1 for those outside it
  const char* dataSet;  // component name
  void (*handler)(rt::data::DataSet&);
};
const std::vector<CalcFieldsBinding>& CalcFieldsBindings();

// The handler of a data set by its component name (exact); none when the
// data set has no calculated fields to fill.
rt::data::DataSet::Event CalcFieldsHandlerOf(std::string_view dataSet);

// The requirement reference of a condition text: "TN" + the text between
// the "(" after its last "[" and the closing ")" when the trimmed text ends
// in "[т.9.x (X)]" form; empty otherwise.
std::string RequirementReference(const std::string& text);

// The parts of a fuel name written as name "(" unit ")": the trimmed name
// before the first "(" (the whole trimmed name without one), and the unit
// (the text after the "(" less its last character, trimmed) when it is
// shorter than 9 characters.
struct FuelName {
  std::string name;
  std::optional<std::string> unit;
};
FuelName SplitFuelName(const std::string& typePal);

}  // namespace xmlgen
