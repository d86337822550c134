# The manual page beside the tool, and the Debian package of both. The package holds whatever
# is installed: the tests and the demo generator have no install rule and must get none
# (.ci/package-check.sh fails on any other file in the package).

install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/doc/kvmaint.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvmaint)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KVMAINT developers")
set(CPACK_PACKAGE_CONTACT "KVMAINT developers <kvmaint@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME kvmaint)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "KVMAINT developers <kvmaint@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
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

include(CPack)
