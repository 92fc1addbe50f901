# cmake -DINPUT=page.html -DOUTPUT=page.cpp -DHEADER=pages/page_resources.h -DFUNCTION=pageTemplate
#       -P embed_page_resource.cmake
# Writes a page resource (a page, a stylesheet, a page-side script) as a char
# array, so no text in it can clash with C++ string syntax, and the program
# reads no file at run time.
#
# A line `@import "file";` (a path from the resource's folder) becomes that
# file's text: the pages share one stylesheet and the lines that set their
# key, and load nothing. A script's opening `//` lines are notes for its
# reader, left out, and so is its last line break: the engine gets the
# script alone, and a host may write it into a wrapper of its own.
function(read_page_resource path out)
  file(READ "${path}" text)
  if(path MATCHES "\\.js$")
    string(REGEX REPLACE "^(//[^\n]*\n)+" "" text "${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

read_page_resource("${INPUT}" text)
get_filename_component(folder "${INPUT}" DIRECTORY)
# Matched without the semicolon, which would split CMake's list.
string(REGEX MATCHALL "@import \"[^\"]+\"" imports "${text}")
foreach(import IN LISTS imports)
  string(REGEX REPLACE "@import \"([^\"]+)\"" "\\1" part "${import}")
  read_page_resource("${folder}/${part}" partText)
  string(REPLACE "${import};\n" "${partText}" text "${text}")
endforeach()
if(INPUT MATCHES "\\.js$")
  string(REGEX REPLACE "\n$" "" text "${text}")
endif()
string(HEX "${text}" hex)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
# Sixteen bytes a line keeps the generated file readable in a diff or debugger.
string(REGEX REPLACE "(................................)" "\\1\n    " bytes "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${bytes}")
get_filename_component(inputName "${INPUT}" NAME)
file(WRITE "${OUTPUT}"
"// Generated from ${inputName} at build time; do not edit.
#include \"${HEADER}\"

namespace {
constexpr char resourceBytes[${size} + 1] = {
    ${bytes}'\\0'};
}  // namespace

std::string_view ${FUNCTION}() { return {resourceBytes, ${size}}; }
")
