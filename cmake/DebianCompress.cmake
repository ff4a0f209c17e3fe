# Run by CPack on the staged files before it builds the package: Debian wants the manual page
# and the changelog compressed, without a time stamp so that the package is reproducible.
find_program(gzip_program gzip REQUIRED)
set(staged_prefix "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
foreach(file IN ITEMS share/man/man1/vigilor.1 share/doc/vigilor/changelog)
  if(EXISTS "${staged_prefix}/${file}")
    execute_process(COMMAND ${gzip_program} -9nf "${staged_prefix}/${file}"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
