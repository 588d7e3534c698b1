# The shared test data: real tables written by other programs, which the
# tests of the table layer read.
set(TARSA_TESTDATA_DIR "${PROJECT_SOURCE_DIR}/../shared/testdata" CACHE PATH "The shared test data folder")
if(TARSA_BUILD_TESTS AND NOT IS_DIRECTORY "${TARSA_TESTDATA_DIR}")
  message(WARNING "The shared test data folder ${TARSA_TESTDATA_DIR} is missing: the tests of real tables will fail "
                  "until it is there (or -DTARSA_TESTDATA_DIR names it).")
endif()

# tarsa_test(NAME SOURCES... DEPS ... [LABEL unit|gui|office] [TIMEOUT s])
# One GoogleTest executable; every TEST becomes a CTest test with the label.
# Every test can run outside programs by argument vector (rt_os_testing).
function(tarsa_test name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} rt_os_testing GTest::gtest GTest::gmock GTest::gtest_main tarsa_warnings)
  target_compile_definitions(${name} PRIVATE
    TARSA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TARSA_TESTDATA_DIR="${TARSA_TESTDATA_DIR}"
    TARSA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(props LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABEL STREQUAL "gui")
    list(APPEND props ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${props})
endfunction()
