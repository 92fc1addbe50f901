# Corvane-<major>.<minor>.<patch>.msi beside Corvane.exe: the per-machine
# installer, built by Debian's wixl from corvane.wxs, with the custom
# action server_check.dll inside it (never installed).
find_program(CORVANE_WIXL wixl REQUIRED)
find_program(CORVANE_MSIBUILD msibuild REQUIRED)

add_library(server_check SHARED server_check_main.cpp machine_default.cpp)
set_target_properties(server_check PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
target_link_libraries(server_check PRIVATE corvane_core msi)
# Windows Installer loads it into a process of its own: nothing beside it.
target_link_options(server_check PRIVATE -static -static-libgcc -static-libstdc++
  $<$<NOT:$<CONFIG:Debug>>:-s>)

# corvane_msi(<output> <version> <target>): the installer of that version
# (major.minor.build), as the target builds it.
function(corvane_msi output version target)
  get_target_property(program_folder Corvane RUNTIME_OUTPUT_DIRECTORY)
  # wixl takes the files' paths relative to the folder it runs in only.
  file(RELATIVE_PATH program ${CMAKE_BINARY_DIR} ${program_folder}/Corvane.exe)
  file(RELATIVE_PATH check ${CMAKE_BINARY_DIR} ${PROJECT_BINARY_DIR}/resources/server_check.dll)
  file(RELATIVE_PATH icon ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR}/resources/corvane.ico)
  # wixl schedules an upgrade's removal of the earlier version after the
  # new one is installed and takes no other place; there a program file of
  # the same name and no version table entry can stay the old one. Moved to
  # between InstallValidate and InstallInitialize, where WiX puts it.
  set(remove_first
      "UPDATE `InstallExecuteSequence` SET `Sequence` = 1450 WHERE `Action` = 'RemoveExistingProducts'")
  set(source ${PROJECT_SOURCE_DIR}/resources/corvane.wxs)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CORVANE_WIXL} -a x64 -o ${output} -D Version=${version} -D Program=${program}
            -D ServerCheck=${check} -D Icon=${icon} ${source}
    COMMAND ${CORVANE_MSIBUILD} ${output} -q ${remove_first}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DEPENDS ${source} ${PROJECT_SOURCE_DIR}/resources/corvane.ico Corvane server_check
    COMMENT "Building the per-machine installer ${output}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()

set(msi_version ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
corvane_msi(${CMAKE_BINARY_DIR}/Corvane-${msi_version}.msi ${msi_version} corvane_msi)

# The Group Policy templates beside it, laid out as a PolicyDefinitions
# folder (the central store's layout).
set(policy_outputs)
foreach(file Corvane.admx en-US/Corvane.adml zh-CN/Corvane.adml)
  set(output ${CMAKE_BINARY_DIR}/PolicyDefinitions/${file})
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/policy/${file} ${output}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/policy/${file} VERBATIM)
  list(APPEND policy_outputs ${output})
endforeach()
add_custom_target(corvane_policy_templates ALL DEPENDS ${policy_outputs})
