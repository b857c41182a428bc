# Runs the game on an asset root whose Globals has a mistyped key and checks
# that it stops with the message and a non-zero exit code.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/assets/Data ${WORK}/save)
file(COPY ${SOURCE}/content/data/Shared.txt DESTINATION ${WORK}/assets/Data)
file(WRITE ${WORK}/assets/Data/Globals.txt "Scene Track\r\nTrack 1.0\r\n")
execute_process(COMMAND ${GAME} --headless --frames 5 --assets ${WORK}/assets --data-dir ${WORK}/save
  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
if(rc EQUAL 0)
  message(FATAL_ERROR "the game accepted broken data:\n${out}\n${err}")
endif()
if(NOT err MATCHES "start-up failed")
  message(FATAL_ERROR "no start-up message on stderr:\n${err}")
endif()
if(NOT err MATCHES "Got uninitialized int")
  message(FATAL_ERROR "the reader's message is missing:\n${err}")
endif()
