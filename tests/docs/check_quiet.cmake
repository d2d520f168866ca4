# Runs COMMAND (a list) and fails when it says anything at all or ends
# badly: a validator's hint or a formatter's warning counts as a failure.
#   cmake -DCOMMAND="prog;arg;..." -P check_quiet.cmake
execute_process(COMMAND ${COMMAND} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code)
if(NOT code EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
  message(FATAL_ERROR "${COMMAND} ended with ${code}:\n${out}${err}")
endif()
