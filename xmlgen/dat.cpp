#include "xmlgen/dat.h"

#include <exception>

#include "common/layouts.h"
#include "common/worktables.h"
#include "runtime/data/table.h"
#include "runtime/tables/table.h"

namespace xmlgen {

TData* Data = nullptr;

TData::TData()
    : interNDI_(std::make_unique<rt::data::Table>()), tableXML_(std::make_unique<rt::data::Table>()) {
  interNDI_->Name = "interNDI";
  tableXML_->Name = "TableXML";
}

TData::~TData() = default;

// The document does not read it: a failure to build or open it is passed
// over.
bool TData::OpenInterNDI() {
  common::OpenInterNDI(*interNDI_, DBPath, NSIPath);
  return true;
}

void TData::CloseInterNDI() {
  if (interNDI_->Active()) interNDI_->Close();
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
