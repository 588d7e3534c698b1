/*
 * Implements the data module as thin forwards to the shared routines, adding the module's own
 * folders and its scratch copy. A table rebuild calls CopyToTemp, re-creates and refills the
 * table, then calls MergeFromTemp; both use the single CDSTemp, so two rebuilds must not overlap.
 */
#include "prep/kit/dat.h"

#include "common/fieldtext.h"
#include "common/sqltext.h"
#include "common/storedtext.h"
#include "common/ventshares.h"
#include "prep/kit/rebuild.h"

namespace prep {

// Null until start-up creates the instance, so nothing may use it earlier.
TData* Data = nullptr;

void TData::CopyToTemp(rt::data::DataSet& dataSet) { SaveRows(dataSet, CDSTemp); }

void TData::MergeFromTemp(rt::data::DataSet& table, const std::vector<std::string>& keys,
                          const std::vector<std::string>& keep) {
  MergeRows(CDSTemp, table, MergeKeys{keys, keep});
}

void TData::ReplaceInSQL(std::vector<std::string>& lines, std::string_view oldText, std::string_view newText) {
  common::ReplaceInSQL(lines, oldText, newText);
}

std::string TData::ReferenceTable(std::string_view fileName) const {
  // NSIPath has no trailing separator, hence the one added here.
  return common::TableReference(NSIPath + "\\" + std::string(fileName));
}

std::string TData::DecodeStoredText(std::string_view s) { return common::DecodeStoredText(s); }

std::string TData::EncodeStoredText(std::string_view s) { return common::EncodeStoredText(s); }

void TData::FieldGetText(rt::data::Field& field, std::string& text, bool displayText) {
  common::FieldGetText(field, text, displayText);
}

void TData::FieldSetText(rt::data::Field& field, const std::string& text) { common::FieldSetText(field, text); }

// DBPath is read at the call, so it must already name the open database.
bool TData::BuildVentShares() const { return common::BuildVentShares(DBPath); }
bool TData::BuildVentEmissions() const { return common::BuildVentEmissions(DBPath); }

}  // namespace prep
