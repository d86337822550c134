# Run by cpack for `package_source`: the tarball that tools/make-release.sh makes, handed back to
# cpack, which puts it in the build folder.
execute_process(
  COMMAND sh ${CPACK_KVMAINT_SOURCE_DIR}/tools/make-release.sh ${CPACK_KVMAINT_SOURCE_DIR}
          ${CPACK_SOURCE_PACKAGE_FILE_NAME} ${CPACK_TEMPORARY_DIRECTORY}
  OUTPUT_VARIABLE tarball
  OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tools/make-release.sh failed")
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES ${tarball})
