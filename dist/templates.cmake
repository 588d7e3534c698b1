# The spreadsheet templates of the program folder's TEMPLATE folder and
# TEMPLATE.INI, from the readable sources in dist/templates (the format is
# in tools/tmpltool/sheet.h): tmpltool writes each source as a flat
# spreadsheet, which the build's one office run stores as an Excel 97-2003
# template; TEMPLATE.INI comes from the sources' info lines without office.

include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/office-store.cmake)

# Every template, the documents of the generator's list in list order (their
# descriptions make TEMPLATE.INI in this order), each second layout after
# its table.
set(TARSA_TEMPLATES
  title t2_1 t4_1 t4_2 t4_ t5_1 t5_2 t5_3 t6_1 t6_2 t6_ t6_3 t6_4 t6_5 t6_6
  t7_1 t8_1 t8_11 t9_1 t9_ t9 t9_2 t9__ t9_T t10_1 t10_2 t11_1 t11_
  t12_1 t12_ t12_T t13_1 t13_2
  CACHE INTERNAL "The spreadsheet templates of TEMPLATE")

function(tarsa_templates)
  if(NOT TARGET tmpltool)
    return()
  endif()
  set(src "${CMAKE_CURRENT_LIST_DIR}/templates")
  set(sheets "${PROJECT_BINARY_DIR}/CMakeFiles/tarsa-templates")
  set(sources "")
  foreach(t IN LISTS TARSA_TEMPLATES)
    list(APPEND sources "${src}/${t}.sheet")
  endforeach()
  # TEMPLATE.INI, UTF-8 with the byte-order mark.
  set(ini "${TARSA_PROGRAM_FILES_DIR}/TEMPLATE/TEMPLATE.INI")
  add_custom_command(OUTPUT "${ini}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${TARSA_PROGRAM_FILES_DIR}/TEMPLATE"
    COMMAND $<TARGET_FILE:tmpltool> ini "${ini}" ${sources}
    DEPENDS tmpltool ${sources}
    COMMENT "Writing TEMPLATE.INI"
    VERBATIM)
  tarsa_program_file(FILE "${ini}")
  set(made "${ini}")
  if(TARSA_BUILD_OFFICE AND TARSA_HAVE_OFFICE)
    foreach(t IN LISTS TARSA_TEMPLATES)
      set(fods "${sheets}/${t}.fods")
      # An unchanged spreadsheet is not written again, so the office run
      # after it is not repeated for nothing.
      add_custom_command(OUTPUT "${fods}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${sheets}"
        COMMAND $<TARGET_FILE:tmpltool> sheet "${src}/${t}.sheet" "${fods}"
        DEPENDS tmpltool "${src}/${t}.sheet"
        COMMENT "Writing the template ${t} from its source"
        VERBATIM)
      list(APPEND made "${fods}")
      tarsa_office_store(SOURCE "${fods}" FILTER "MS Excel 97 Vorlage/Template" OUTPUT "TEMPLATE/${t}.xlt")
    endforeach()
  endif()
  add_custom_target(tarsa_templates ALL DEPENDS ${made})
endfunction()
