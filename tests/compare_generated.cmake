# Runs GENERATOR ARGUMENTS... --output OUTPUT (ARGUMENTS a list, maybe
# empty) and fails unless OUTPUT equals COMMITTED byte for byte.
execute_process(COMMAND ${GENERATOR} ${ARGUMENTS} --output ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed with ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${COMMITTED}
                RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${COMMITTED} is not what ${GENERATOR} writes; regenerate it")
endif()
