# Writes a C++ source that holds declaration files as text: the layout files
# for common/layouts.cpp (the programs read the same declarations the build
# makes its tables from) and the XML document's data-set table for
# xmlgen/datasets.cpp.
#
#   cmake -DOUT=layouts_text.cpp -DFILES="a.txt;b.txt" -P EmbedLayouts.cmake
#
# Another table of files is named by HEADER (the header that declares its
# element type), NAMESPACE, TYPE (a struct of file and text), ARRAY and
# COUNT; their defaults are those of the layouts.
if(NOT DEFINED OUT OR NOT DEFINED FILES)
  message(FATAL_ERROR "EmbedLayouts.cmake: OUT and FILES must be given")
endif()
foreach(pair "HEADER;common/layouts.h" "NAMESPACE;common" "TYPE;LayoutSource" "ARRAY;kLayoutSources"
             "COUNT;kLayoutSourceCount")
  list(GET pair 0 var)
  list(GET pair 1 default)
  if(NOT DEFINED ${var})
    set(${var} "${default}")
  endif()
endforeach()
set(delimiter "tarsa_layout")
set(body "// Made by cmake/EmbedLayouts.cmake from the declaration files; do not edit.\n")
string(APPEND body "#include \"${HEADER}\"\n\nnamespace ${NAMESPACE} {\n\nextern const ${TYPE} ${ARRAY}[];\n")
string(APPEND body "extern const int ${COUNT};\n\nconst ${TYPE} ${ARRAY}[] = {\n")
set(count 0)
foreach(f IN LISTS FILES)
  file(READ "${f}" text)
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${f} holds the text )${delimiter}\" and cannot be embedded")
  endif()
  get_filename_component(name "${f}" NAME)
  string(APPEND body "    {\"${name}\", R\"${delimiter}(${text})${delimiter}\"},\n")
  math(EXPR count "${count} + 1")
endforeach()
string(APPEND body "};\n\nconst int ${COUNT} = ${count};\n\n}  // namespace ${NAMESPACE}\n")
# Rewritten only when it changes, so an unchanged layout rebuilds nothing.
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL body)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${body}")
