#include "docgen/dat.h"

#include "common/worktables.h"
#include "runtime/data/table.h"

namespace docgen {

TData* Data = nullptr;

TData::TData() : interNDI_(std::make_unique<rt::data::Table>()) {
  interNDI_->Name = "interNDI";
  Companion.DBPath = [this] { return DBPath; };
  Companion.NSIPath = [this] { return NSIPath; };
  Companion.Usual = [this](int i) { return Usual.at(static_cast<size_t>(i)); };
  Companion.Hazard = [this](int i) { return Hazard.at(static_cast<size_t>(i)); };
}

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
