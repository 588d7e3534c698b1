// The Word route's chapters of the emission tables, the measures, the
// compliance analysis and the emission reductions (not written yet: the
// entries do nothing).
#include "docgen/genword_chapters.h"

namespace docgen {

void WordWriteEmissionTables() {}
void WordWriteMeasuresTable() {}
void WordWriteComplianceTable() {}
void WordWriteReductionTables() {}

}  // namespace docgen
