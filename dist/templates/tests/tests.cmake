# Tests of the built templates (included by dist/CMakeLists.txt).

# The fields the templates print against the Word-route data sets.
if(TARGET docgen_datw)
  tarsa_test(dist_templates_fields_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/fields_test.cpp
    DEPS docgen_datw docgen_queries tmpltool_lib LABEL unit)
endif()

if(TARGET tarsa_office_store)
  # The built .xlt files and TEMPLATE.INI read by xlrd: no office at test time.
  add_test(NAME dist_templates_read_by_xlrd
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/check_templates.py
            ${PROJECT_BINARY_DIR}/dist/TEMPLATE ${PROJECT_BINARY_DIR}/demo-run/TEMPLATE)
  set_tests_properties(dist_templates_read_by_xlrd PROPERTIES LABELS unit TIMEOUT 120)

  # The one office run stores each file with its own filter and names what fails.
  add_test(NAME office_store_one_run
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/office_store_test.sh ${PROJECT_SOURCE_DIR})
  set_tests_properties(office_store_one_run PROPERTIES LABELS office TIMEOUT 300)

  # Every template filled through the table engine.
  if(TARGET docgen_genrep)
    tarsa_test(dist_templates_fill_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/fill_test.cpp
      ${PROJECT_SOURCE_DIR}/runtime/office/tests/office_fixture.cpp
      DEPS docgen_genrep tmpltool_lib rt_data LABEL office TIMEOUT 900)
    target_compile_definitions(dist_templates_fill_tests PRIVATE
      TARSA_XLS_READER="${PROJECT_SOURCE_DIR}/docgen/tests/read_xls.py")
    add_dependencies(dist_templates_fill_tests tarsa_dist)
  endif()
endif()
