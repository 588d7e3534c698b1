# The word-processor templates of the program folder's TEMPLATE folder
# (bases1.dot to bases3.dot, bases1n.dot to bases3n.dot, dozvil.dot,
# zayava.dot) from the readable sources dist/templates/<name>.text (the
# format is in tools/wordtmpl/main.cpp): wordtmpl writes each source as a
# flat text document, which the build's one office run stores as a Word
# 97-2003 template.

include_guard(GLOBAL)

set(TARSA_WORD_TEMPLATES bases1 bases2 bases3 bases1n bases2n bases3n dozvil zayava
  CACHE INTERNAL "The word-processor templates of TEMPLATE")
set(TARSA_WORD_TEMPLATES_DIR "${PROJECT_BINARY_DIR}/CMakeFiles/tarsa-word-templates"
  CACHE INTERNAL "The flat text documents the word-processor templates are stored from")

function(tarsa_word_templates)
  if(NOT TARGET wordtmpl)
    return()
  endif()
  set(src "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/templates")
  set(made "")
  foreach(t IN LISTS TARSA_WORD_TEMPLATES)
    set(fodt "${TARSA_WORD_TEMPLATES_DIR}/${t}.fodt")
    add_custom_command(OUTPUT "${fodt}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${TARSA_WORD_TEMPLATES_DIR}"
      COMMAND $<TARGET_FILE:wordtmpl> "${src}/${t}.text" "${fodt}"
      DEPENDS wordtmpl "${src}/${t}.text"
      COMMENT "Writing the word-processor template ${t} from its source"
      VERBATIM)
    list(APPEND made "${fodt}")
    if(TARSA_BUILD_OFFICE AND TARSA_HAVE_OFFICE AND COMMAND tarsa_office_store)
      tarsa_office_store(SOURCE "${fodt}" FILTER "MS Word 97 Vorlage" OUTPUT "TEMPLATE/${t}.dot")
    endif()
  endforeach()
  add_custom_target(tarsa_word_templates ALL DEPENDS ${made})
endfunction()
