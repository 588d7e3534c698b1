#include "docgen/dat.h"

#include "common/worktables.h"
#include "runtime/data/table.h"

namespace docgen {

TData* Data = nullptr;

TData::TData() : interNDI_(std::make_unique<rt::data::Table>()) { interNDI_->Name = "interNDI"; }

TData::~TData() = default;

bool TData::OpenInterNDI() { return common::OpenInterNDI(*interNDI_, DBPath, NSIPath); }

void TData::CloseInterNDI() {
  if (interNDI_->Active()) interNDI_->Close();
}

void TData::PostInterNDI() {
  if (interNDI_->State() == rt::data::DataSetState::Edit || interNDI_->State() == rt::data::DataSetState::Insert)
    interNDI_->Post();
}

}  // namespace docgen
