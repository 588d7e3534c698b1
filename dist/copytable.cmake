# Copies a generated table (FROM) to its place (TO) with its memo file: a
# Paradox table's .MB or a dBase table's .DBT beside it, when the table has
# one. Run as: cmake -DFROM=... -DTO=... -P copytable.cmake
get_filename_component(from_dir "${FROM}" DIRECTORY)
get_filename_component(from_base "${FROM}" NAME_WE)
get_filename_component(to_dir "${TO}" DIRECTORY)
get_filename_component(to_base "${TO}" NAME_WE)
foreach(ext MB mb DBT dbt)
  if(EXISTS "${from_dir}/${from_base}.${ext}")
    file(COPY_FILE "${from_dir}/${from_base}.${ext}" "${to_dir}/${to_base}.${ext}")
  endif()
endforeach()
file(COPY_FILE "${FROM}" "${TO}")
