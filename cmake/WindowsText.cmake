# A text file for the Windows ZIP, with CR LF line ends as Windows editors of every age read:
# the README as it stands, the manual page as groff renders it for an 80-column terminal
# (plain ASCII, no overstriking).
#   cmake -DINPUT=FILE -DOUTPUT=FILE [-DGROFF=PROGRAM] -P WindowsText.cmake
if(GROFF)
  execute_process(COMMAND ${GROFF} -t -man -Tascii -P-cbou ${INPUT}
                  OUTPUT_VARIABLE text RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "groff could not render ${INPUT}")
  endif()
else()
  file(READ ${INPUT} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
