# Fails the build when BINARY names a Qt library among its needed shared libraries:
# the command line must start with no toolkit on the machine at all. Nor does it link
# TagLib (or TagLib's zlib): the version 2 tag reader is a module loaded when a run
# first needs it.
execute_process(COMMAND readelf -d ${BINARY} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf -d ${BINARY} failed")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" needed "${dynamic}")
foreach(line ${needed})
  if(line MATCHES "libQt|libtag|libz\\.")
    message(FATAL_ERROR "${BINARY} links a library it must load only when needed: ${line}")
  endif()
endforeach()
