# The Windows ZIP (cpack --preset windows): vigilor-<version>-win64.zip holds one folder with
# vigilor.exe, the package text file Tolvane.dat, the README and the manual page as text, all
# of which a sysop copies into the package directory.
find_program(VIGILOR_GROFF groff)
if(NOT VIGILOR_GROFF)
  message(STATUS "groff not found: the Windows ZIP cannot hold the manual page; no ZIP")
  return()
endif()

set(vigilor_readme_text ${PROJECT_BINARY_DIR}/README.txt)
set(vigilor_manual_text ${PROJECT_BINARY_DIR}/vigilor.txt)
add_custom_command(
  OUTPUT ${vigilor_readme_text}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/README.md -DOUTPUT=${vigilor_readme_text}
          -P ${CMAKE_CURRENT_LIST_DIR}/WindowsText.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${CMAKE_CURRENT_LIST_DIR}/WindowsText.cmake
  COMMENT "Writing README.txt for the Windows ZIP")
add_custom_command(
  OUTPUT ${vigilor_manual_text}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/docs/vigilor.1
          -DOUTPUT=${vigilor_manual_text} -DGROFF=${VIGILOR_GROFF}
          -P ${CMAKE_CURRENT_LIST_DIR}/WindowsText.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/vigilor.1 ${CMAKE_CURRENT_LIST_DIR}/WindowsText.cmake
  COMMENT "Rendering the manual page as vigilor.txt for the Windows ZIP")
add_custom_target(windows_texts ALL DEPENDS ${vigilor_readme_text} ${vigilor_manual_text})

install(TARGETS vigilor RUNTIME DESTINATION .)
install(FILES ${PROJECT_BINARY_DIR}/data/Tolvane.dat ${vigilor_readme_text} ${vigilor_manual_text}
        DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME vigilor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME vigilor-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "wait until a BBS node has gone down or come up")
include(CPack)

# Builds the ZIP, unpacks it and runs the program it holds under Wine.
if(VIGILOR_TESTS AND CMAKE_CROSSCOMPILING_EMULATOR)
  add_test(NAME windows_zip COMMAND sh ${PROJECT_SOURCE_DIR}/tests/package/zip_test.sh
                                    ${PROJECT_BINARY_DIR} ${CMAKE_CPACK_COMMAND}
                                    ${CMAKE_CROSSCOMPILING_EMULATOR})
  set_tests_properties(windows_zip PROPERTIES TIMEOUT 120 LABELS package)
endif()
