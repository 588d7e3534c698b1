#include "docgen/dat.h"

namespace docgen {

TData* Data = nullptr;

TData::TData() {
  Companion.DBPath = [this] { return DBPath; };
  Companion.NSIPath = [this] { return NSIPath; };
  Companion.Usual = [this](int i) { return Usual.at(static_cast<size_t>(i)); };
  Companion.Hazard = [this](int i) { return Hazard.at(static_cast<size_t>(i)); };
}

bool TData::OpenInterNDI() {
  CloseInterNDI();
  return InterNDI.Open ? InterNDI.Open(*this) : true;
}

void TData::CloseInterNDI() {
  if (InterNDI.Close) InterNDI.Close(*this);
}

void TData::PostInterNDI() {
  if (InterNDI.Post) InterNDI.Post(*this);
}

}  // namespace docgen
