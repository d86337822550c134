# What `cmake --install` puts under the prefix, and the Debian package of it. The package holds
# whatever is installed: the tests and the demo generator have no install rule and must get none
# (.ci/package-check.sh fails on any other file in the package).
#
# The manual page and the changelog are installed compressed with `gzip -9n` (no name, no time
# stamp, so the same sources give the same package), as Debian's policy asks; the licence is the
# package's copyright file.

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows-packaging.cmake)
  return()
endif()

find_program(KVMAINT_GZIP gzip REQUIRED)
set(KVMAINT_DOC_OUT ${CMAKE_CURRENT_BINARY_DIR}/doc)
# The changelog is Debian's (debian/changelog), which the source package shares.
foreach(source doc/kvmaint.1 debian/changelog)
  get_filename_component(name ${source} NAME)
  add_custom_command(
    OUTPUT ${KVMAINT_DOC_OUT}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KVMAINT_DOC_OUT}
    COMMAND ${KVMAINT_GZIP} -9n -c ${CMAKE_CURRENT_SOURCE_DIR}/${source} > ${KVMAINT_DOC_OUT}/${name}.gz
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${source}
    VERBATIM)
endforeach()
add_custom_target(compressed_docs ALL
  DEPENDS ${KVMAINT_DOC_OUT}/kvmaint.1.gz ${KVMAINT_DOC_OUT}/changelog.gz)

# Where bash-completion looks for a command's completion, loaded the first time it is needed,
# and where Debian's zsh and fish look for the completions that packages bring.
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/completion/kvmaint
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/completion/_kvmaint
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/zsh/vendor-completions)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/completion/kvmaint.fish
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/fish/vendor_completions.d)

set(KVMAINT_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/kvmaint)
install(FILES ${KVMAINT_DOC_OUT}/kvmaint.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/README.md ${KVMAINT_DOC_OUT}/changelog.gz
        DESTINATION ${KVMAINT_INSTALL_DOCDIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE DESTINATION ${KVMAINT_INSTALL_DOCDIR}
        RENAME copyright)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvmaint)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KVMAINT developers")
set(CPACK_PACKAGE_CONTACT "KVMAINT developers <kvmaint@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)

set(CPACK_DEBIAN_PACKAGE_NAME kvmaint)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "KVMAINT developers <kvmaint@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds the run-time dependencies from the tool's libraries: libc6, libstdc++6,
# libgcc-s1 and libxxhash0 (the content digest, XXH3-64). Building needs libxxhash-dev.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# CPack makes the summary the first line of the package's description and this text the long
# description under it.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "kvmaint is run by the operator of a KARVELLON game server in the game folder.
It lists the players of the user file, exports a player's record, the
champion record or the top-ten list as a page of plain text to edit in any
text editor, imports the edited page after a confirmation, resets a player
to the previous day's copy of the user file and deletes a player, keeping
the former user file as a backup. The edit command does the export, the
editing and the import in one step, checked before anything is written.
.
Files, pages and console texts are those of the DOS tool it replaces; a
deletion never leaves the folder without a complete user file, and every
failure is reported with exit status 1.")

# The release tarball: `package_source` (CPack's source package target) runs
# tools/make-release.sh, which takes the files git tracks, never the folders the builds leave
# in the tree.
set(CPACK_SOURCE_GENERATOR External)
set(CPACK_SOURCE_PACKAGE_FILE_NAME kvmaint-${PROJECT_VERSION})
set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/cmake/release-tarball.cmake)
set(CPACK_KVMAINT_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR})

include(CPack)
