# `cpack` in the build folder makes the Debian package of what
# cmake/Install.cmake installs, and of nothing else.  Its library
# dependencies are read from the programs by dpkg-shlibdeps.
# `cpack` and the install target package what is built and build nothing
# themselves: "all" holds the tests and the benchmarks, which the package
# never needs.  Build the programs first (README, "Installing").
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VARDLUNE_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Vardlune)
set(CPACK_PACKAGE_CONTACT "Vardlune <support@${VARDLUNE_VENDOR_HOST}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "storage scanner for the home folder")
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${VARDLUNE_PACKAGE_NAME})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VARDLUNE_PAGE_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Links on the page open in the user's browser through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
# The long description; CPack puts the summary above it, indents it and
# writes the empty line between paragraphs as " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Vardlune Lite scans the home folder and shows what takes the most space: the
largest files and the largest storage buckets, such as one application's
cache or one project's dependency folder. Up to three items picked and
confirmed are moved to the Trash; nothing is ever deleted outright.

The window (vardlune-lite) shows the vendor's scanner page and needs a
network connection. The command-line tool (vardlune) does the same scan and
the same moves without a window.")
include(CPack)
