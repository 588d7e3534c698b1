// The RTF route's three document runs: the progress window, the paths, the
// composition of the document.
#include "docgen/datrtf.h"

namespace docgen {

void TDataRtf::BuildBases() {
  ShowProgressWindow();
  DocKind = 0;
  PreparePaths("bases", "bases" + std::to_string(Generator.ObjHazardClass));
  ComposeBases();
}

void TDataRtf::BuildPermit() {
  ShowProgressWindow();
  DocKind = 1;
  PreparePaths("dozvil", "");
  ComposePermit();
}

void TDataRtf::BuildApplication() {
  ShowProgressWindow();
  DocKind = 2;
  PreparePaths("zayava", "");
  ComposeApplication();
}

}  // namespace docgen
