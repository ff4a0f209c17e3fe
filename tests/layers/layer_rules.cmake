# Tests of the build's include rules: each compiles one include in the context of a layer, with
# that layer's own include path, and must fail with "No such file or directory" where the rules
# forbid the include (an upward one, a host half's private header) or build where they allow it,
# so that a forbidden include fails for the reason the rules give and no other.
set(vigilor_layer_probe_dir ${CMAKE_CURRENT_BINARY_DIR}/layer_probes)
file(MAKE_DIRECTORY ${vigilor_layer_probe_dir})

# Compiles a source in the context of a layer, with that layer's own include path, writing
# nothing. Further arguments go to the compiler (-D...).
function(vigilor_syntax_test test layer source)
  add_test(NAME ${test}
           COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only ${ARGN}
                   "-I$<JOIN:$<TARGET_PROPERTY:${layer},INCLUDE_DIRECTORIES>,;-I>"
                   ${source}
           COMMAND_EXPAND_LISTS)
  set_tests_properties(${test} PROPERTIES LABELS unit)
endfunction()

function(vigilor_layer_include_test name layer header outcome)
  set(probe ${vigilor_layer_probe_dir}/${name}.cpp)
  file(WRITE ${probe} "#include \"${header}\"\n")
  vigilor_syntax_test(LayerIncludeTest.${name} ${layer} ${probe})
  if(outcome STREQUAL "REFUSED")
    set_tests_properties(LayerIncludeTest.${name} PROPERTIES
                         PASS_REGULAR_EXPRESSION "${header}: No such file or directory")
  endif()
endfunction()

# The seam's own headers are there for every layer above the host.
vigilor_layer_include_test(UtilReachesTheSeam vigilor_util host/host_file.h BUILDS)
# A host half's headers are the host's alone, whichever half the build takes.
vigilor_layer_include_test(UtilCannotReachTheLinuxMember vigilor_util host/linux/pc_speaker.h
                           REFUSED)
vigilor_layer_include_test(UtilCannotReachThePosixFamily vigilor_util host/posix/system_calls.h
                           REFUSED)
vigilor_layer_include_test(UtilCannotReachTheWindowsHost vigilor_util
                           host/windows/console_mirror.h REFUSED)
# An include that runs upward.
vigilor_layer_include_test(UtilCannotReachControl vigilor_util control/main_sequence.h REFUSED)
# The host is the ground floor under the run-time: it knows no DOS.
vigilor_layer_include_test(HostCannotReachDos vigilor_host dos/run_time_error.h REFUSED)
