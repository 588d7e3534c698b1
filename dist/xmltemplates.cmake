# The XML templates of the program folder's TEMPXML folder: the six
# templates of the substantiation, written by xmltmpl from the data-set
# declarations of xmlgen/datasets.txt (compiled into it), and TEMPXML.INI
# with the descriptions of the XML documents (UTF-8 with the byte-order
# mark).

include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/office-store.cmake)

function(tarsa_xml_templates)
  if(NOT TARGET xmltmpl)
    return()
  endif()
  set(folder "${TARSA_PROGRAM_FILES_DIR}/TEMPXML")
  set(made "")
  foreach(c 1 2 3)
    foreach(f "" "new")
      list(APPEND made "${folder}/bases${c}${f}.xml")
    endforeach()
  endforeach()
  add_custom_command(OUTPUT ${made}
    COMMAND $<TARGET_FILE:xmltmpl> "${folder}"
    # The files are rewritten only when their bytes change; the stamp of a
    # finished run is the time of this command.
    COMMAND ${CMAKE_COMMAND} -E touch ${made}
    DEPENDS xmltmpl
    COMMENT "Writing the XML templates from the data-set declarations"
    VERBATIM)
  set(ini "${folder}/TEMPXML.INI")
  add_custom_command(OUTPUT "${ini}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}"
    COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_CURRENT_LIST_DIR}/templates/TEMPXML.INI" "${ini}"
    DEPENDS "${CMAKE_CURRENT_LIST_DIR}/templates/TEMPXML.INI"
    COMMENT "Copying TEMPXML.INI"
    VERBATIM)
  foreach(f IN LISTS made ITEMS "${ini}")
    tarsa_program_file(FILE "${f}")
  endforeach()
  add_custom_target(tarsa_xml_templates ALL DEPENDS ${made} "${ini}")
endfunction()
