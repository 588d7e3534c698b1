// The persistent fields of a data set from a field list, the one notation
// of the generator's data-set declarations (datw_sets.cpp):
//   NAME:T[:SIZE]   a data field: T is A (text, SIZE characters), M (memo),
//                   N (number), I (integer) or D (date)
//   =NAME:T[:SIZE]  a calculated field
//   *TABLE          every field of the table's declared layout not named
//                   elsewhere in the list
// A list that breaks the notation throws std::logic_error naming the set.
#pragma once

#include "runtime/data/query.h"

namespace docgen {

void DeclareFields(rt::data::Query& dataSet, const char* fields);

}  // namespace docgen
