// The routines of the emission tables 6.1 to 6.4 and 6.6 and of the cash
// flows of table 11.1. Not built yet: each writes nothing.
#include "docgen/dat.h"

namespace docgen {

void TData::MakeTable61() {}
void TData::MakeTable62() {}
void TData::MakeTable63() {}
void TData::MakeTable64() {}
void TData::MakeTable66() {}
void TData::MakeTable111() {}

}  // namespace docgen
