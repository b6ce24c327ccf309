# The Debian package, made by CPack from the same install rules.
set(CLAIMPAD_MAINTAINER "The CLAIMPAD developers <developers@claimpad.example>" CACHE STRING
    "The Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME claimpad)
set(CPACK_PACKAGE_VENDOR "The CLAIMPAD developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${CLAIMPAD_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard-driven tracker for following up medical bills")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CLAIMPAD_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs really need, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The report program lies wrapped in TALLYRUN.CHN, where dpkg-shlibdeps does
# not look: the library it writes workbooks with is named here.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libxlsxwriter4")
set(CPACK_PACKAGE_DESCRIPTION
    "CLAIMPAD keeps one billing file per treatment: the date, the patient, the\n"
    "reason, the provider, the total charges, an account number and up to nine\n"
    "payment lines, with the balance each line leaves open, exact to the cent.\n"
    "It runs full-screen in an 80x25 colour terminal, and its report program\n"
    "tells what is still owed, to whom and since when, and exports CSV.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")

# What a Debian package has besides the install rules' files: the copyright
# file and the changelog, and a compressed manual page.
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian_copyright.in ${CMAKE_BINARY_DIR}/debian/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian_changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_finish.cmake)
set(CPACK_CLAIMPAD_DEBIAN_EXTRAS ${CMAKE_BINARY_DIR}/debian)

include(CPack)
