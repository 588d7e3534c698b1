# The program folder's files that are not tables: staged once in the build
# folder and copied into every program folder (tarsa_program_folder).
#
# Files that LibreOffice writes (the spreadsheet templates .xlt, and the
# word-processor templates .dot written from readable sources too) are
# stored in ONE office run for the whole build: every such file registers
# with tarsa_office_store(), and tarsa_office_store_all(), called once after
# every registration (dist/CMakeLists.txt), makes the one command that
# stores them all, each with its own export filter (scripts/office-store).
# It runs again only when one of its sources changed.

include_guard(GLOBAL)

set(TARSA_PROGRAM_FILES_DIR "${PROJECT_BINARY_DIR}/CMakeFiles/tarsa-program-files"
  CACHE INTERNAL "Staging folder of the program folder's generated files")
define_property(GLOBAL PROPERTY TARSA_PROGRAM_FILES
  BRIEF_DOCS "Staged files of the program folder"
  FULL_DOCS "Files under TARSA_PROGRAM_FILES_DIR that tarsa_program_folder copies into each program folder")

# tarsa_program_file(FILE staged)
# A file made under TARSA_PROGRAM_FILES_DIR (by a command of the calling
# directory) that every program folder receives at the same relative path.
function(tarsa_program_file)
  cmake_parse_arguments(ARG "" "FILE" "" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY TARSA_PROGRAM_FILES "${ARG_FILE}")
endfunction()

# tarsa_office_store(SOURCE file FILTER name OUTPUT relpath)
# SOURCE, a file LibreOffice reads (made by a command of dist/, or a source
# file), is stored with the export filter FILTER (a LibreOffice filter name,
# e.g. "MS Excel 97 Vorlage/Template", "MS Word 97 Vorlage") as relpath of
# the program folder, e.g. TEMPLATE/t6_1.xlt.
function(tarsa_office_store)
  cmake_parse_arguments(ARG "" "SOURCE;FILTER;OUTPUT" "" ${ARGN})
  if(NOT ARG_SOURCE OR NOT ARG_FILTER OR NOT ARG_OUTPUT)
    message(FATAL_ERROR "tarsa_office_store(SOURCE file FILTER name OUTPUT relpath)")
  endif()
  set(out "${TARSA_PROGRAM_FILES_DIR}/${ARG_OUTPUT}")
  set_property(GLOBAL APPEND PROPERTY TARSA_OFFICE_STORE_LINES "${ARG_SOURCE}\t${ARG_FILTER}\t${out}")
  set_property(GLOBAL APPEND PROPERTY TARSA_OFFICE_STORE_SOURCES "${ARG_SOURCE}")
  set_property(GLOBAL APPEND PROPERTY TARSA_OFFICE_STORE_OUTPUTS "${out}")
  tarsa_program_file(FILE "${out}")
endfunction()

# tarsa_office_store_all(): the one office run over every registered file.
function(tarsa_office_store_all)
  get_property(lines GLOBAL PROPERTY TARSA_OFFICE_STORE_LINES)
  get_property(sources GLOBAL PROPERTY TARSA_OFFICE_STORE_SOURCES)
  get_property(outputs GLOBAL PROPERTY TARSA_OFFICE_STORE_OUTPUTS)
  if(NOT outputs)
    return()
  endif()
  list(LENGTH outputs count)
  string(REPLACE ";" "\n" text "${lines}")
  set(list "${PROJECT_BINARY_DIR}/CMakeFiles/tarsa-office-store.list")
  # Rewritten only when the list changes.
  file(CONFIGURE OUTPUT "${list}" CONTENT "${text}\n" @ONLY)
  add_custom_command(OUTPUT ${outputs}
    COMMAND "${PROJECT_SOURCE_DIR}/scripts/office-store" "${PROJECT_BINARY_DIR}/CMakeFiles/tarsa-office-profile" "${list}"
    DEPENDS ${sources} "${list}" "${PROJECT_SOURCE_DIR}/scripts/office-store" "${PROJECT_SOURCE_DIR}/scripts/soffice-convert"
    COMMENT "Storing ${count} office files in one LibreOffice run"
    VERBATIM)
  add_custom_target(tarsa_office_store ALL DEPENDS ${outputs})
endfunction()
