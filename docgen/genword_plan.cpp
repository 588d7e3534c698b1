// The Word route's chapters of the general plan, the sanitary protection
// zone, the dispersion summary, raw materials, fuel and the district (not
// written yet: the entries do nothing).
#include "docgen/genword_chapters.h"

namespace docgen {

void WordWriteGenplan() {}
void WordWriteSanitaryZone() {}
void WordWriteEstimate() {}
void WordWriteMaterialsTable() {}
void WordWriteFuelTable() {}
void WordWriteDistrict() {}

}  // namespace docgen
