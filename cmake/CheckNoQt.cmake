# Fails the build when BINARY names a Qt library among its needed shared libraries:
# the command line must start with no toolkit on the machine at all.
execute_process(COMMAND readelf -d ${BINARY} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf -d ${BINARY} failed")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" needed "${dynamic}")
foreach(line ${needed})
  if(line MATCHES "libQt")
    message(FATAL_ERROR "${BINARY} links Qt: ${line}")
  endif()
endforeach()
