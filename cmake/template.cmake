# The template database NVSource.mdb, generated from the program's schema into
# the build directory. The run and test scripts copy it where the program
# starts; the tests find it through DELK_BUILD_DIR.
add_executable(delk-make-template ${CMAKE_SOURCE_DIR}/tools/template/make_template.cpp)
target_link_libraries(delk-make-template PRIVATE delk_base)

set(DELK_TEMPLATE_DB ${CMAKE_BINARY_DIR}/NVSource.mdb)
add_custom_command(
  OUTPUT ${DELK_TEMPLATE_DB}
  COMMAND delk-make-template ${DELK_TEMPLATE_DB}
  DEPENDS delk-make-template
  COMMENT "Generating the template database NVSource.mdb"
  VERBATIM)
add_custom_target(delk_template ALL DEPENDS ${DELK_TEMPLATE_DB})

# The tests use the template: build it before the base test-support library, which
# is defined after this file is read.
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL add_dependencies delk_testsupport_base delk_template)
