# Corvane-<major>.<minor>.<patch>-setup.exe beside Corvane.exe: the per-user
# installer, built by Debian's makensis from installer.nsi.
find_program(CORVANE_MAKENSIS makensis REQUIRED)

set(installer_version ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
set(installer ${CMAKE_BINARY_DIR}/Corvane-${installer_version}-setup.exe)
set(installer_settings ${CMAKE_CURRENT_BINARY_DIR}/installer_settings.nsh)

# The download address goes into an NSIS string, where $ starts a variable,
# " ends the string and ${ names a define; an address (RFC 3986) needs none
# of them ($ may be written %24), so anything else is refused.
string(REGEX MATCH "^[A-Za-z0-9:/?#@!&'()*+,;=%._~-]+$" download_url
       "${CORVANE_WEBVIEW2_DOWNLOAD_URL}")
if(NOT download_url)
  message(FATAL_ERROR "CORVANE_WEBVIEW2_DOWNLOAD_URL \"${CORVANE_WEBVIEW2_DOWNLOAD_URL}\" "
                      "holds characters an address does not need ($ as %24)")
endif()

get_target_property(program_folder Corvane RUNTIME_OUTPUT_DIRECTORY)
get_target_property(preset_folder server_preset RUNTIME_OUTPUT_DIRECTORY)
file(CONFIGURE OUTPUT ${installer_settings} @ONLY CONTENT [[
!define VERSION "@installer_version@"
!define VERSION_QUAD "@PROJECT_VERSION@"
!define PROGRAM "@program_folder@/Corvane.exe"
!define PRESET_HELPER "@preset_folder@/server_preset.exe"
!define ICON "@CMAKE_CURRENT_SOURCE_DIR@/corvane.ico"
!define OUTPUT "@installer@"
!define DOWNLOAD_URL "@download_url@"
]])

add_custom_command(
  OUTPUT ${installer}
  COMMAND ${CORVANE_MAKENSIS} -V2 -WX -INPUTCHARSET UTF8 -DSETTINGS=${installer_settings}
          ${CMAKE_CURRENT_SOURCE_DIR}/installer.nsi
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/installer.nsi ${CMAKE_CURRENT_SOURCE_DIR}/corvane.ico
          ${installer_settings} Corvane server_preset
  COMMENT "Building the installer Corvane-${installer_version}-setup.exe"
  VERBATIM)
add_custom_target(corvane_installer ALL DEPENDS ${installer})
