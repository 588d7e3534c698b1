/*
 * Wires the data module at construction: companion queries read its folders and hazard ranges
 * through callbacks, and opening, closing or posting the substance table goes through replaceable
 * functions.
 */
#include "docgen/dat.h"

#include "common/worktables.h"
#include "docgen/genrep.h"

namespace docgen {

TData* Data = nullptr;

TData::TData() {
  // These callbacks read the members at each call, so a later folder change is seen; an index
  // outside 0 to 13 throws.
  Companion.DBPath = [this] { return DBPath; };
  Companion.NSIPath = [this] { return NSIPath; };
  Companion.Usual = [this](int i) { return Usual.at(static_cast<size_t>(i)); };
  Companion.Hazard = [this](int i) { return Hazard.at(static_cast<size_t>(i)); };
  InterNDI.Open = [](TData& data) { return common::OpenInterNDI(data.TableInterNDI, data.DBPath, data.NSIPath); };
  InterNDI.Close = [](TData& data) { data.TableInterNDI.Close(); };
  InterNDI.Post = [](TData& data) {
    if (data.TableInterNDI.Active()) data.TableInterNDI.CheckBrowseMode();
  };
  TableEngine = [](const std::string& templatePath, const std::string& suffix) {
    MakeExcelTable(templatePath, suffix);
  };
  DeclareTechNormSets();
}

bool TData::OpenInterNDI() {
  CloseInterNDI();
  // With Open left empty this reports success though nothing was opened.
  return InterNDI.Open ? InterNDI.Open(*this) : true;
}

void TData::CloseInterNDI() {
  if (InterNDI.Close) InterNDI.Close(*this);
}

void TData::PostInterNDI() {
  if (InterNDI.Post) InterNDI.Post(*this);
}

}  // namespace docgen
