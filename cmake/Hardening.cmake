# Debian's hardening flags, as dpkg-buildflags gives them to every package build:
# fortified C library calls, the stack protector, and relocations made read-only and
# bound at start (relro, bind-now). A sanitizer or fuzz build instruments the code
# its own way, and an unoptimised build cannot fortify, so those go without. The
# build type keeps choosing optimisation and debug information. dpkg-buildflags
# also maps the source folder to "." in debug information, so the binary does not
# record where it was built.
option(PENDREL_HARDENING "Build with the distribution's hardening flags (dpkg-buildflags)" ON)
find_program(PENDREL_DPKG_BUILDFLAGS dpkg-buildflags)
set(PENDREL_HARDENED 0)
if(PENDREL_HARDENING AND PENDREL_DPKG_BUILDFLAGS AND NOT PENDREL_SANITIZE AND NOT PENDREL_TSAN AND NOT PENDREL_FUZZ
   AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${PENDREL_DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(WARNING "dpkg-buildflags --get ${kind} failed; building without its flags")
      continue()
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(O[0-9sgz]?|g[0-9]?)$")
    if(kind STREQUAL "LDFLAGS")
      add_link_options(${flags})
      set(PENDREL_HARDENED 1)
    else()
      add_compile_options(${flags})
    endif()
  endforeach()
  # The build folder is the compiler's working folder, which debug information
  # records too, and so would the build-id that stripping keeps: mapped to "." as
  # well, two build folders of one commit give the same program.
  add_compile_options(-ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
endif()
