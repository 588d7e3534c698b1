# Writes a C++ source that holds the layout files as text, for
# common/layouts.cpp: the programs read the same declarations the build
# makes its tables from.
#
#   cmake -DOUT=layouts_text.cpp -DFILES="a.txt;b.txt" -P EmbedLayouts.cmake
if(NOT DEFINED OUT OR NOT DEFINED FILES)
  message(FATAL_ERROR "EmbedLayouts.cmake: OUT and FILES must be given")
endif()
set(delimiter "tarsa_layout")
set(body "// Made by cmake/EmbedLayouts.cmake from the layout files; do not edit.\n")
string(APPEND body "#include \"common/layouts.h\"\n\nnamespace common {\n\nextern const LayoutSource kLayoutSources[];\n")
string(APPEND body "extern const int kLayoutSourceCount;\n\nconst LayoutSource kLayoutSources[] = {\n")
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
string(APPEND body "};\n\nconst int kLayoutSourceCount = ${count};\n\n}  // namespace common\n")
# Rewritten only when it changes, so an unchanged layout rebuilds nothing.
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL body)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${body}")
