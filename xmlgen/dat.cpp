#include "xmlgen/dat.h"

#include <exception>

#include "common/layouts.h"
#include "runtime/data/table.h"
#include "runtime/tables/table.h"

namespace xmlgen {

TData* Data = nullptr;

TData::TData() : tableXML_(std::make_unique<rt::data::Table>()) { tableXML_->Name = "TableXML"; }

TData::~TData() = default;

bool TData::OpenInterNDI() {
  CloseInterNDI();
  try {
    if (InterNDI.Open) InterNDI.Open(*this);
  } catch (const std::exception&) {
    // The document does not read it: a failure to build or open it is
    // passed over.
  }
  return true;
}

void TData::CloseInterNDI() {
  if (InterNDI.Close) InterNDI.Close(*this);
}

bool TData::OpenTableXML() {
  CloseTableXML();
  tableXML_->SetDatabaseName(DBPath);
  tableXML_->SetTableName("TabXML.db");
  if (!tableXML_->Exists()) {
    try {
      const common::Layout& layout = common::GetLayout("TabXML.db");
      const std::string path = tableXML_->FilePath();
      rt::tables::Table::create(path, layout.fieldDefs());
      auto table = rt::tables::Table::open(path, rt::tables::OpenMode::ReadWrite);
      for (const rt::tables::Record& row : layout.seedRecords()) table->append(row);
    } catch (const std::exception&) {
      // Not made (a folder that takes no file): nothing to open.
    }
  }
  if (tableXML_->Exists()) {
    try {
      tableXML_->Open();
    } catch (const std::exception&) {
      tableXML_->Close();
    }
  }
  return true;
}

void TData::CloseTableXML() {
  if (tableXML_->Active()) tableXML_->Close();
}

}  // namespace xmlgen
