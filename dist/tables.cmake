# Generation of table files from the layout file and CSV sources.
#
# EmptyDbf/layouts.txt holds the layout of every table the build makes.
# tarsa_generate_tables() writes, for each table named, a custom command
# that creates the file with `dbtool create` and, when a CSV source is
# given, loads the rows with `dbtool load` (string fields converted into
# the stored text form first). The file is built in a staging folder and
# copied into place only when both steps succeeded.

include_guard(GLOBAL)
set(TARSA_LAYOUTS_FILE "${CMAKE_CURRENT_LIST_DIR}/EmptyDbf/layouts.txt"
  CACHE INTERNAL "The layout file of the generated tables")
set(TARSA_STOREDTEXT_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/storedtext.cmake"
  CACHE INTERNAL "Script that converts CSV text into the stored text form")

# Reads the layout file into TARSA_LAYOUT_TABLES (table names as written)
# and TARSA_LAYOUT_<NAME> (the comma-separated field list of each).
function(tarsa_read_layouts)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${TARSA_LAYOUTS_FILE}")
  file(STRINGS "${TARSA_LAYOUTS_FILE}" lines ENCODING UTF-8)
  set(tables "")
  set(current "")
  set(lineno 0)
  foreach(line IN LISTS lines)
    math(EXPR lineno "${lineno} + 1")
    string(REGEX REPLACE "#.*$" "" line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    endif()
    if(line MATCHES "^table[ \t]+([A-Za-z0-9_.]+)$")
      set(current "${CMAKE_MATCH_1}")
      if(current IN_LIST tables)
        message(FATAL_ERROR "${TARSA_LAYOUTS_FILE}:${lineno}: table ${current} given twice")
      endif()
      list(APPEND tables "${current}")
      set(spec_${current} "")
    elseif(line MATCHES "^[A-Za-z_][A-Za-z0-9_]*:[A-Z](:[0-9]+(:[0-9]+)?)?$")
      if(current STREQUAL "")
        message(FATAL_ERROR "${TARSA_LAYOUTS_FILE}:${lineno}: field before the first table")
      endif()
      if(spec_${current} STREQUAL "")
        set(spec_${current} "${line}")
      else()
        string(APPEND spec_${current} ",${line}")
      endif()
    else()
      message(FATAL_ERROR "${TARSA_LAYOUTS_FILE}:${lineno}: cannot read \"${line}\"")
    endif()
  endforeach()
  foreach(t IN LISTS tables)
    set(TARSA_LAYOUT_${t} "${spec_${t}}" PARENT_SCOPE)
  endforeach()
  set(TARSA_LAYOUT_TABLES "${tables}" PARENT_SCOPE)
endfunction()

# tarsa_generate_tables(OUTPUTS var DESTINATION dir TABLES name...
#                       [CSV_DIR dir])
# Appends the generated files to var. With CSV_DIR, each table NAME.EXT is
# filled from CSV_DIR/NAME.csv; without it the tables stay empty.
function(tarsa_generate_tables)
  cmake_parse_arguments(ARG "" "OUTPUTS;DESTINATION;CSV_DIR" "TABLES" ${ARGN})
  if(NOT DEFINED TARSA_LAYOUT_TABLES)
    tarsa_read_layouts()
  endif()
  string(MD5 stage_key "${ARG_DESTINATION}")
  set(stage "${PROJECT_BINARY_DIR}/CMakeFiles/tarsa-tables/${stage_key}")
  set(outputs "")
  foreach(t IN LISTS ARG_TABLES)
    if(NOT t IN_LIST TARSA_LAYOUT_TABLES)
      message(FATAL_ERROR "tarsa_generate_tables: no layout for ${t} in ${TARSA_LAYOUTS_FILE}")
    endif()
    set(out "${ARG_DESTINATION}/${t}")
    set(staged "${stage}/${t}")
    set(commands
      COMMAND ${CMAKE_COMMAND} -E make_directory "${stage}" "${ARG_DESTINATION}"
      COMMAND ${CMAKE_COMMAND} -E rm -f "${staged}"
      COMMAND $<TARGET_FILE:dbtool> create "${staged}" "${TARSA_LAYOUT_${t}}")
    set(depends dbtool "${TARSA_LAYOUTS_FILE}")
    if(ARG_CSV_DIR)
      string(REGEX REPLACE "\\.[^.]*$" "" base "${t}")
      set(csv "${ARG_CSV_DIR}/${base}.csv")
      if(NOT EXISTS "${csv}")
        message(FATAL_ERROR "tarsa_generate_tables: ${csv} is missing")
      endif()
      list(APPEND commands
        COMMAND ${CMAKE_COMMAND} -DIN=${csv} -DOUT=${stage}/${base}.stored.csv -P "${TARSA_STOREDTEXT_SCRIPT}"
        COMMAND $<TARGET_FILE:dbtool> load "${staged}" "${stage}/${base}.stored.csv")
      list(APPEND depends "${csv}" "${TARSA_STOREDTEXT_SCRIPT}")
    endif()
    file(RELATIVE_PATH shown "${PROJECT_BINARY_DIR}" "${out}")
    add_custom_command(OUTPUT "${out}"
      ${commands}
      COMMAND ${CMAKE_COMMAND} -E copy "${staged}" "${out}"
      DEPENDS ${depends}
      COMMENT "Generating ${shown}"
      VERBATIM)
    list(APPEND outputs "${out}")
  endforeach()
  set(${ARG_OUTPUTS} ${${ARG_OUTPUTS}} ${outputs} PARENT_SCOPE)
endfunction()
