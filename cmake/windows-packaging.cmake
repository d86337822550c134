# The Windows package: a ZIP of kvmaint.exe with the README, the licence and the manual page as
# plain text, each with CR LF line ends so that any Windows editor shows its lines, in one top
# folder kvmaint-<version>-windows-x64. Made by `cpack` in the Windows build folder.

find_program(KVMAINT_GROFF groff REQUIRED)
set(KVMAINT_DOC_OUT ${CMAKE_CURRENT_BINARY_DIR}/doc)
set(text_tool ${CMAKE_CURRENT_SOURCE_DIR}/cmake/windows-text.cmake)
add_custom_command(
  OUTPUT ${KVMAINT_DOC_OUT}/kvmaint.txt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KVMAINT_DOC_OUT}
  # The page laid out as man shows it, without the terminal's bold and underlining.
  COMMAND ${KVMAINT_GROFF} -man -Tutf8 -P-cbou ${CMAKE_CURRENT_SOURCE_DIR}/doc/kvmaint.1
          > ${KVMAINT_DOC_OUT}/kvmaint.page
  COMMAND ${CMAKE_COMMAND} -DIN=${KVMAINT_DOC_OUT}/kvmaint.page -DOUT=${KVMAINT_DOC_OUT}/kvmaint.txt
          -P ${text_tool}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/doc/kvmaint.1 ${text_tool}
  VERBATIM)
foreach(pair README.md:README.txt LICENSE:LICENSE.txt)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 source)
  list(GET pair 1 name)
  add_custom_command(
    OUTPUT ${KVMAINT_DOC_OUT}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KVMAINT_DOC_OUT}
    COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_CURRENT_SOURCE_DIR}/${source}
            -DOUT=${KVMAINT_DOC_OUT}/${name} -P ${text_tool}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${source} ${text_tool}
    VERBATIM)
endforeach()
add_custom_target(windows_docs ALL
  DEPENDS ${KVMAINT_DOC_OUT}/kvmaint.txt ${KVMAINT_DOC_OUT}/README.txt ${KVMAINT_DOC_OUT}/LICENSE.txt)

install(FILES ${KVMAINT_DOC_OUT}/README.txt ${KVMAINT_DOC_OUT}/LICENSE.txt
              ${KVMAINT_DOC_OUT}/kvmaint.txt
        DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME kvmaint)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KVMAINT developers")
set(CPACK_PACKAGE_FILE_NAME kvmaint-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The release tarball comes from a Linux build folder.
set(CPACK_SOURCE_GENERATOR "")

include(CPack)
