// The Word route's proposal tables, permit conditions, proposals part, cost
// and control tables and information part (not written yet: the entries do
// nothing).
#include "docgen/genword_chapters.h"

namespace docgen {

void WordWriteProposalTables() {}
void WordWriteConditions() {}
void WordWriteProposals() {}
void WordWriteProposalIntro() {}
void WordWriteCostTable() {}
void WordWriteControlTable() {}
void WordWriteInformation() {}

}  // namespace docgen
