# cmake -DINPUT=page.html -DOUTPUT=page.cpp -DHEADER=folder/page.h -DFUNCTION=pageTemplate
#       -P embed_template.cmake
# Writes a page template's bytes as a char array, so no text in the page can
# clash with C++ string syntax, and the program reads no file at run time.
# A line `@import "file.css";` (a path from the template's folder) becomes
# that stylesheet's text: the pages share one stylesheet and load nothing.
file(READ "${INPUT}" text)
get_filename_component(folder "${INPUT}" DIRECTORY)
# Matched without the semicolon, which would split CMake's list.
string(REGEX MATCHALL "@import \"[^\"]+\"" imports "${text}")
foreach(import IN LISTS imports)
  string(REGEX REPLACE "@import \"([^\"]+)\"" "\\1" sheet "${import}")
  file(READ "${folder}/${sheet}" sheetText)
  string(REPLACE "${import};\n" "${sheetText}" text "${text}")
endforeach()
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
constexpr char templateBytes[${size} + 1] = {
    ${bytes}'\\0'};
}  // namespace

std::string_view ${FUNCTION}() { return {templateBytes, ${size}}; }
")
