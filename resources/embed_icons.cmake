# cmake -DSOURCE_DIR=<resources> -DOUTPUT=icons.cpp -P embed_icons.cmake
# Writes the committed icon PNGs as char arrays, largest first, so the Linux
# window gets its icon without reading any file at run time.
set(sizes 256 48 32 16)
set(arrays "")
set(views)
foreach(size ${sizes})
  file(READ "${SOURCE_DIR}/icon-${size}.png" hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR length "${hexLength} / 2")
  # Sixteen bytes a line keeps the generated file readable in a debugger.
  string(REGEX REPLACE "(................................)" "\\1\n    " bytes "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${bytes}")
  string(APPEND arrays "constexpr char icon${size}[${length}] = {\n    ${bytes}};\n")
  list(APPEND views "{icon${size}, sizeof icon${size}}")
endforeach()
string(JOIN ",\n          " views ${views})
file(WRITE "${OUTPUT}.tmp"
"// Generated from resources/icon-*.png at build time; do not edit.
#include \"resources/icons.h\"

namespace {
${arrays}}  // namespace

std::vector<std::string_view> windowIconPngs() {
  return {${views}};
}
")
# Only a changed text touches the file, so an unchanged icon rebuilds nothing.
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
