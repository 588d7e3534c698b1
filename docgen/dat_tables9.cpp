// The routines of the control tables 8.1 and 12.1 and of the proposals
// tables 9.1 and 9.2. Not built yet: each writes nothing.
#include "docgen/dat.h"

namespace docgen {

void TData::MakeTable81() {}
void TData::MakeTable91() {}
void TData::MakeTable92() {}
void TData::MakeTable121() {}

}  // namespace docgen
