# The texts the program's sources mark for translation (Tr, TrLater), gathered with
# xgettext into POT. With CATALOGUE: fails unless that translation holds every one
# of them, translated and none left fuzzy (a test: a text added to the sources
# without its translation would reach a Russian user in English).

# Named from the source folder, so that the references do not depend on the checkout.
file(GLOB sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/app/*.cpp)
execute_process(
  COMMAND ${XGETTEXT} --from-code=UTF-8 --keyword=Tr --keyword=TrLater --add-comments=Translators:
    --package-name=pendrel --output=${POT} ${sources}
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "xgettext failed")
endif()
if(CATALOGUE)
  execute_process(COMMAND ${MSGCMP} ${CATALOGUE} ${POT} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CATALOGUE} lacks translations of the texts above")
  endif()
endif()
