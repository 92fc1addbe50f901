# corvane_add_test(<name> SOURCES <files...> [LIBS <libs...>])
# One GoogleTest binary per folder, registered with CTest.
function(corvane_add_test name)
  if(NOT CORVANE_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE corvane_core ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "CORVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# corvane_embed_template(<template> <function> <header> [DEPENDS <stylesheets...>])
# The page template of this folder becomes a C++ source in the build tree
# that defines `std::string_view <function>()`, declared in <header>, so the
# program carries the page and reads no file at run time; the stylesheets
# its @import lines name (DEPENDS) are written into it. Sets
# <function>_source to that source, and makes the target <function>_source
# that writes it: every target that compiles it depends on that target, so
# the file is written once.
function(corvane_embed_template template function header)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${function}.cpp)
  set(script ${PROJECT_SOURCE_DIR}/cmake/embed_template.cmake)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_CURRENT_SOURCE_DIR}/${template} -DOUTPUT=${output}
            -DHEADER=${header} -DFUNCTION=${function} -P ${script}
    DEPENDS ${template} ${ARG_DEPENDS} ${script}
    COMMENT "Embedding ${template}"
    VERBATIM)
  add_custom_target(${function}_source DEPENDS ${output})
  set(${function}_source ${output} PARENT_SCOPE)
endfunction()

# corvane_python_tests(<test>...)
# The Python tests named import the shared test support (tests/support) as
# `support`.
function(corvane_python_tests)
  set_tests_properties(${ARGN} PROPERTIES ENVIRONMENT "PYTHONPATH=${PROJECT_SOURCE_DIR}/tests")
endfunction()
