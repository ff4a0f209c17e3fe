# Installation and the Debian package (cpack -G DEB in the build tree); on Windows the ZIP.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsPackage.cmake)
  return()
endif()


install(TARGETS vigilor RUNTIME DESTINATION bin)
install(FILES ${PROJECT_SOURCE_DIR}/docs/vigilor.1 DESTINATION share/man/man1)
# A sysop copies this file into the package directory beside Tolvane.opt and Tolvane.cfg.
install(FILES ${PROJECT_BINARY_DIR}/data/Tolvane.dat DESTINATION share/vigilor)

set(vigilor_maintainer "Vigilor developers <vigilor@example.org>")
# The newest changelog entry names the version being packaged.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog vigilor_changelog_top LIMIT_COUNT 1)
if(NOT vigilor_changelog_top MATCHES "^vigilor \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog has no entry for version ${PROJECT_VERSION}")
endif()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${CMAKE_CURRENT_LIST_DIR}/debian/changelog
        DESTINATION share/doc/vigilor)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vigilor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${vigilor_maintainer}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "wait until a BBS node has gone down or come up")
# CPack copies the lines as they are, so they are kept within 80 columns here.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "Vigilor is run from a batch file or shell script beside a multi-node"
       "bulletin-board system. It watches one node through the BBS's own"
       "configuration and node-status files, which it never writes, and ends with"
       "an exit code once the node is confirmed down or up, the time limit has run"
       "out, or the operator pressed a key. While it waits it shows the node's"
       "status in a text window; without a terminal it prints its final screen as"
       "plain text."
       ""
       "Nodes running under a DOS emulator are supported: DOS paths are mapped"
       "onto host directories through the TOLVANE_DRIVES variable.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${vigilor_maintainer}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# A plain install keeps the manual page and the changelog as they are.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianCompress.cmake)
include(CPack)

# The package test builds the .deb, runs lintian on it and runs what it unpacks to.
# The environment variable of the same name sets the first value (CI makes the test compulsory).
set(deb_test_default AUTO)
if(DEFINED ENV{VIGILOR_DEB_TEST})
  set(deb_test_default $ENV{VIGILOR_DEB_TEST})
endif()
set(VIGILOR_DEB_TEST ${deb_test_default} CACHE STRING "Test the Debian package: ON, OFF or AUTO (when the tools are present)")
set_property(CACHE VIGILOR_DEB_TEST PROPERTY STRINGS AUTO ON OFF)
if(VIGILOR_TESTS AND (VIGILOR_DEB_TEST STREQUAL "AUTO" OR VIGILOR_DEB_TEST))
  set(deb_test_tools_found TRUE)
  foreach(tool IN ITEMS dpkg-deb dpkg-shlibdeps lintian man file)
    string(MAKE_C_IDENTIFIER "deb_test_${tool}" tool_variable)
    find_program(${tool_variable} ${tool})
    if(NOT ${tool_variable})
      set(deb_test_tools_found FALSE)
      list(APPEND deb_test_missing ${tool})
    endif()
  endforeach()
  if(deb_test_tools_found)
    add_test(NAME deb_package COMMAND sh ${PROJECT_SOURCE_DIR}/tests/package/deb_test.sh
                                      ${PROJECT_BINARY_DIR} ${CMAKE_CPACK_COMMAND})
    set_tests_properties(deb_package PROPERTIES TIMEOUT 120 LABELS "e2e;package")
  elseif(NOT VIGILOR_DEB_TEST STREQUAL "AUTO")
    message(FATAL_ERROR "VIGILOR_DEB_TEST is ON but these tools are missing: ${deb_test_missing}")
  else()
    message(STATUS "Debian package test skipped; missing: ${deb_test_missing}")
  endif()
endif()
