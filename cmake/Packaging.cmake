# Install rules and the Debian package.
#
# Only the component "tarvo" is installed and packaged: the executable and its
# manual page (plus the README as package documentation). Test programs
# (tests/tarvo-fixture, the unit tests) have no install rule and stay out.

include(GNUInstallDirs)

install(TARGETS tarvo
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT tarvo)

# Debian wants manual pages compressed with gzip -9n (no name, no time stamp,
# so the package is reproducible); man reads them the same way elsewhere.
find_program(TARVO_GZIP gzip REQUIRED)
set(TARVO_MAN_SOURCE ${PROJECT_SOURCE_DIR}/man/tarvo.1)
set(TARVO_MAN_GZ ${CMAKE_BINARY_DIR}/man/tarvo.1.gz)
add_custom_command(
  OUTPUT ${TARVO_MAN_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
  COMMAND ${TARVO_GZIP} -9nc ${TARVO_MAN_SOURCE} > ${TARVO_MAN_GZ}
  DEPENDS ${TARVO_MAN_SOURCE}
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(tarvo_manpage ALL DEPENDS ${TARVO_MAN_GZ})

install(FILES ${TARVO_MAN_GZ}
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT tarvo)
install(FILES ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT tarvo)

set(CPACK_PACKAGE_NAME tarvo)
set(CPACK_PACKAGE_VENDOR "Quenbry Cloud")
set(CPACK_PACKAGE_CONTACT "Quenbry Cloud CLI team <cli@quenbry.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "command-line client for Quenbry Cloud's HTTP APIs")
set(CPACK_PACKAGE_DESCRIPTION
    "tarvo calls any API of Quenbry Cloud from the command line: it looks the\n"
    "product and the API up in a catalogue compiled into the program, checks the\n"
    "required parameters, signs the request with a profile's access key pair and\n"
    "prints the JSON reply. It keeps named profiles in ~/.tarvo/config.json and\n"
    "completes its own command lines in bash and zsh.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};tarvo;/")

set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quenbry.example/cli")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the executable links (libc; libstdc++ and libgcc are linked
# in statically) are found by dpkg-shlibdeps. libcurl is opened with dlopen
# ("libcurl.so.4" on the first request), which no linker records, so it is
# declared by hand; its version is the oldest that has every option the
# transport sets.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.64.0)")
# Default trust roots for HTTPS when SSL_CERT_FILE and SSL_CERT_DIR are unset.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates")

set(CPACK_GENERATOR DEB)
include(CPack)
