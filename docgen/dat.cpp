#include "docgen/dat.h"

namespace docgen {

TData* Data = nullptr;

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
