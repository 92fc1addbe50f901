# cmake -DINPUT=template.html -DOUTPUT=page_template.cpp -P embed_template.cmake
# Writes the template's bytes as a char array, so no text in the page can
# clash with C++ string syntax, and the program reads no file at run time.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
# Sixteen bytes a line keeps the generated file readable in a diff or debugger.
string(REGEX REPLACE "(................................)" "\\1\n    " bytes "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${bytes}")
file(WRITE "${OUTPUT}"
"// Generated from setup_page/template.html at build time; do not edit.
#include \"setup_page/page_template.h\"

namespace {
constexpr char templateBytes[${size} + 1] = {
    ${bytes}'\\0'};
}  // namespace

std::string_view setupPageTemplate() { return {templateBytes, ${size}}; }
")
