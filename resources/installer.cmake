# Corvane-<major>.<minor>.<patch>-setup.exe beside Corvane.exe: the per-user
# installer, built by Debian's makensis from installer.nsi.
find_program(CORVANE_MAKENSIS makensis REQUIRED)

set(installer_version ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
set(installer ${CMAKE_BINARY_DIR}/Corvane-${installer_version}-setup.exe)
set(installer_settings ${CMAKE_CURRENT_BINARY_DIR}/installer_settings.nsh)

# The download address is free text from the build settings; it goes into an
# NSIS string, where $ starts a variable and " ends the string.
if(CORVANE_WEBVIEW2_DOWNLOAD_URL MATCHES "[\r\n]")
  message(FATAL_ERROR "CORVANE_WEBVIEW2_DOWNLOAD_URL holds a line break")
endif()
string(REPLACE "$" "$$" download_url "${CORVANE_WEBVIEW2_DOWNLOAD_URL}")
string(REPLACE "\"" "$\\\"" download_url "${download_url}")

get_target_property(program_folder Corvane RUNTIME_OUTPUT_DIRECTORY)
file(CONFIGURE OUTPUT ${installer_settings} @ONLY CONTENT [[
!define VERSION "@installer_version@"
!define VERSION_QUAD "@PROJECT_VERSION@"
!define PROGRAM "@program_folder@/Corvane.exe"
!define ICON "@CMAKE_CURRENT_SOURCE_DIR@/corvane.ico"
!define OUTPUT "@installer@"
!define DOWNLOAD_URL "@download_url@"
]])

add_custom_command(
  OUTPUT ${installer}
  COMMAND ${CORVANE_MAKENSIS} -V2 -WX -INPUTCHARSET UTF8 -DSETTINGS=${installer_settings}
          ${CMAKE_CURRENT_SOURCE_DIR}/installer.nsi
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/installer.nsi ${CMAKE_CURRENT_SOURCE_DIR}/corvane.ico
          ${installer_settings} Corvane
  COMMENT "Building the installer Corvane-${installer_version}-setup.exe"
  VERBATIM)
add_custom_target(corvane_installer ALL DEPENDS ${installer})
