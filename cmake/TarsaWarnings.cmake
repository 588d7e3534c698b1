# Warning flags for every target of the project.
add_library(tarsa_warnings INTERFACE)
target_compile_options(tarsa_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wcast-qual
  -Wformat=2 -Wimplicit-fallthrough
  $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>)
if(TARSA_WERROR)
  target_compile_options(tarsa_warnings INTERFACE -Werror)
endif()

# tarsa_library(NAME SOURCES... [DEPS ...])
# A static library whose public include root is the repository root, so that
# code includes "runtime/text/codepage.h", "common/storedtext.h" and so on.
function(tarsa_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE tarsa_warnings ${ARG_PRIVATE_DEPS})
endfunction()
