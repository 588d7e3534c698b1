// The Word route's production chapter and its copy in the later parts (not
// written yet: the entries do nothing).
#include "docgen/genword_chapters.h"

namespace docgen {

void WordWriteProductions() {}
void CopyProductionDescription(const std::string& /*endHeading*/) {}

}  // namespace docgen
