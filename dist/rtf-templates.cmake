# The RTF templates of the program folder (TEMPLATE/bases.rtf, dozvil.rtf,
# zayava.rtf) from their readable UTF-8 sources in dist/templates
# (<name>.rtf.in, with the parts they share in dist/templates/rtf): tmpltool
# writes them in code page 1251 with every character from 0x80 on escaped,
# without an office.

include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/office-store.cmake)

set(TARSA_RTF_TEMPLATES bases dozvil zayava CACHE INTERNAL "The RTF templates of TEMPLATE")

function(tarsa_rtf_templates)
  if(NOT TARGET tmpltool)
    return()
  endif()
  set(src "${CMAKE_CURRENT_LIST_DIR}/templates")
  file(GLOB parts CONFIGURE_DEPENDS "${src}/rtf/*.rtf.in")
  set(made "")
  foreach(t IN LISTS TARSA_RTF_TEMPLATES)
    set(out "${TARSA_PROGRAM_FILES_DIR}/TEMPLATE/${t}.rtf")
    add_custom_command(OUTPUT "${out}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${TARSA_PROGRAM_FILES_DIR}/TEMPLATE"
      COMMAND $<TARGET_FILE:tmpltool> rtf "${src}/${t}.rtf.in" "${out}"
      DEPENDS tmpltool "${src}/${t}.rtf.in" ${parts}
      COMMENT "Writing the RTF template ${t}.rtf"
      VERBATIM)
    tarsa_program_file(FILE "${out}")
    list(APPEND made "${out}")
  endforeach()
  add_custom_target(tarsa_rtf_templates ALL DEPENDS ${made})
endfunction()
