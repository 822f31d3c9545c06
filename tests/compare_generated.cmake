# Runs GENERATOR ARGUMENTS... --output OUTPUT (ARGUMENTS a list, maybe
# empty) and fails unless OUTPUT equals COMMITTED byte for byte; the
# failure says MEANING when it is given, what such a difference means.
execute_process(COMMAND ${GENERATOR} ${ARGUMENTS} --output ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed with ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${COMMITTED}
                RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  if(NOT DEFINED MEANING)
    set(MEANING "regenerate it")
  endif()
  message(FATAL_ERROR "${COMMITTED} is not what ${GENERATOR} writes: ${MEANING}")
endif()
