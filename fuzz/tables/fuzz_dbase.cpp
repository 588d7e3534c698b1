/*
 * Passes each fuzzer input to the shared runner as t.dbf with t.dbt.
 */
#include "fuzz/tables/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzing::run(data, size, "t.dbf", "t.dbt");
}
