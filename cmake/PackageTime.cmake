# Run by cpack before it packs: the package's time stamps are the last commit's, so
# that packing one commit twice gives the same bytes. Outside a git checkout (a
# source tarball) the change log's time stands in for the commit.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_PENDREL_SOURCE_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE pendrel_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE pendrel_status ERROR_QUIET)
  if(NOT pendrel_status EQUAL 0 OR NOT pendrel_epoch MATCHES "^[0-9]+$")
    file(TIMESTAMP "${CPACK_PENDREL_SOURCE_DIR}/packaging/changelog" pendrel_epoch "%s" UTC)
  endif()
  if(pendrel_epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${pendrel_epoch}")
  endif()
endif()
