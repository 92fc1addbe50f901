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

# corvane_page_resources(<library> HEADER <header> RESOURCES <file> <function> [<file> <function>]...)
# Each page resource of this folder (a page template, a stylesheet, a
# page-side script) becomes a C++ source in the build tree that defines
# `std::string_view <function>()`, declared in <header>, so the program
# carries it and reads no file at run time (cmake/embed_page_resource.cmake
# says what is written). The sources make the object library <library>,
# which the targets that use them link.
function(corvane_page_resources library)
  cmake_parse_arguments(ARG "" "HEADER" "RESOURCES" ${ARGN})
  set(script ${PROJECT_SOURCE_DIR}/cmake/embed_page_resource.cmake)
  set(sources)
  set(resources ${ARG_RESOURCES})
  while(resources)
    list(POP_FRONT resources resource function)
    set(input ${CMAKE_CURRENT_SOURCE_DIR}/${resource})
    set(output ${CMAKE_CURRENT_BINARY_DIR}/${function}.cpp)
    # The files its @import lines name, read again when one changes; a
    # changed list of them configures again.
    get_filename_component(folder ${input} DIRECTORY)
    # Matched without the semicolon, which would split CMake's list.
    file(STRINGS ${input} importLines REGEX "^@import \"[^\"]+\"")
    set(parts)
    foreach(line IN LISTS importLines)
      if(line MATCHES "^@import \"([^\"]+)\"")
        list(APPEND parts ${folder}/${CMAKE_MATCH_1})
      endif()
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${input})
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DHEADER=${ARG_HEADER}
              -DFUNCTION=${function} -P ${script}
      DEPENDS ${input} ${parts} ${script}
      COMMENT "Embedding ${resource}"
      VERBATIM)
    list(APPEND sources ${output})
  endwhile()
  add_library(${library} OBJECT ${sources})
  target_include_directories(${library} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# corvane_python_tests(<test>...)
# The Python tests named import the shared test support (tests/support) as
# `support`.
function(corvane_python_tests)
  set_tests_properties(${ARGN} PROPERTIES ENVIRONMENT "PYTHONPATH=${PROJECT_SOURCE_DIR}/tests")
endfunction()
