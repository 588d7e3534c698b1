# Generation of table files from the layout files and CSV sources.
#
# The layout files of common/layouts (TARSA_LAYOUT_FILES) declare every
# table the build makes. tarsa_generate_tables() writes, for each table
# named, a custom command that makes the file with `dbtool make`: the
# table's fields and seed rows from its layout and, when a CSV source is
# given, its rows (text of stored fields turned into the stored text form).
# The file is built in a staging folder and copied into place only when it
# was made whole.

include_guard(GLOBAL)

# tarsa_generate_tables(OUTPUTS var DESTINATION dir TABLES name...
#                       [CSV_DIR dir [NO_SEEDS]])
# Appends the generated files to var. With CSV_DIR, each table NAME.EXT is
# filled from CSV_DIR/NAME.csv after its seed rows (with NO_SEEDS, the CSV's
# rows only: tables as they were filled in); without it the tables hold
# their seed rows only.
function(tarsa_generate_tables)
  cmake_parse_arguments(ARG "NO_SEEDS" "OUTPUTS;DESTINATION;CSV_DIR" "TABLES" ${ARGN})
  string(MD5 stage_key "${ARG_DESTINATION}")
  set(stage "${PROJECT_BINARY_DIR}/CMakeFiles/tarsa-tables/${stage_key}")
  # A name of its own: the caller's list is often called "outputs" too.
  set(generated "")
  foreach(t IN LISTS ARG_TABLES)
    set(out "${ARG_DESTINATION}/${t}")
    # Each table is made in a folder of its own, so that its whole family
    # (a Paradox table's memo file .MB with it) is copied into place.
    set(staged_dir "${stage}/${t}.d")
    set(staged "${staged_dir}/${t}")
    set(csv_args "")
    set(depends dbtool ${TARSA_LAYOUT_FILES})
    string(REGEX REPLACE "\\.[^.]*$" "" base "${t}")
    if(ARG_CSV_DIR)
      set(csv "${ARG_CSV_DIR}/${base}.csv")
      if(NOT EXISTS "${csv}")
        message(FATAL_ERROR "tarsa_generate_tables: ${csv} is missing")
      endif()
      set(csv_args --csv "${csv}")
      if(ARG_NO_SEEDS)
        list(APPEND csv_args --no-seeds)
      endif()
      list(APPEND depends "${csv}")
    endif()
    file(RELATIVE_PATH shown "${PROJECT_BINARY_DIR}" "${out}")
    add_custom_command(OUTPUT "${out}"
      COMMAND ${CMAKE_COMMAND} -E rm -rf "${staged_dir}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${staged_dir}" "${ARG_DESTINATION}"
      COMMAND $<TARGET_FILE:dbtool> make ${csv_args} "${staged}" ${TARSA_LAYOUT_FILES}
      COMMAND ${CMAKE_COMMAND} -E copy_directory "${staged_dir}" "${ARG_DESTINATION}"
      DEPENDS ${depends}
      COMMENT "Generating ${shown}"
      VERBATIM)
    list(APPEND generated "${out}")
  endforeach()
  set(${ARG_OUTPUTS} ${${ARG_OUTPUTS}} ${generated} PARENT_SCOPE)
endfunction()
