# A recorded session played back gives the same run: the same report (timings
# aside) and the same world-state hashes, for several seeds and every vehicle.
# The player's bindings at replay time do not matter. A bad replay file is
# refused with its reason and exit code 1.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# The report without what the clock or the machine decides.
function(untimed report out)
  string(JSON len LENGTH "${report}")
  math(EXPR last "${len} - 1")
  foreach(i RANGE ${last})
    foreach(field cpuMsPerFrame peakRssMb drawCalls)
      string(JSON report REMOVE "${report}" ${i} ${field})
    endforeach()
  endforeach()
  set(${out} "${report}" PARENT_SCOPE)
endfunction()

set(n 0)
foreach(run IN LISTS RUNS)
  string(REPLACE ":" ";" parts "${run}")
  list(GET parts 0 seed)
  list(GET parts 1 vehicle)
  math(EXPR n "${n} + 1")
  file(MAKE_DIRECTORY ${WORK}/save${n})
  execute_process(COMMAND ${GAME} --headless --autopilot --seed ${seed} --vehicle ${vehicle}
                          --data-dir ${WORK}/save${n} --record ${WORK}/run${n}.rpl
                          --report ${WORK}/recorded${n}.json
    RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "recording seed ${seed} ${vehicle} failed (${rc}):\n${err}")
  endif()
  # Another save folder: the replay brings its own saved game.
  file(MAKE_DIRECTORY ${WORK}/other${n})
  execute_process(COMMAND ${GAME} --headless --replay ${WORK}/run${n}.rpl
                          --data-dir ${WORK}/other${n} --report ${WORK}/replayed${n}.json
    RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "replaying seed ${seed} ${vehicle} failed (${rc}):\n${err}")
  endif()
  file(READ ${WORK}/recorded${n}.json a)
  file(READ ${WORK}/replayed${n}.json b)
  string(JSON hashes GET "${a}" 0 stateHash end)
  if(hashes STREQUAL "")
    message(FATAL_ERROR "seed ${seed} ${vehicle}: the report has no state hash")
  endif()
  untimed("${a}" a)
  untimed("${b}" b)
  if(NOT a STREQUAL b)
    message(FATAL_ERROR "seed ${seed} ${vehicle}: the replay's report differs:\n${a}\n---\n${b}")
  endif()
  # The replay left the other save folder's store alone.
  if(EXISTS ${WORK}/other${n}/prefs.json)
    message(FATAL_ERROR "seed ${seed} ${vehicle}: the replay wrote a saved game")
  endif()
endforeach()

# The recording keeps the controls it was made with: a player who has bound the
# keys otherwise since (W steers left now, the throttle is on I) replays the same
# run, and the replay leaves those settings as they were.
file(MAKE_DIRECTORY ${WORK}/rebound)
set(rebound "{\"format\": \"pileup-prefs\", \"version\": 1, \"values\": {\"Controls.Keyboard\": {\"s\": \"accelerate=i,k;brake=j,l;left=w,a;right=d,s;drift=up,down\"}}}")
file(WRITE ${WORK}/rebound/settings.json "${rebound}")
execute_process(COMMAND ${GAME} --headless --replay ${WORK}/run1.rpl
                        --data-dir ${WORK}/rebound --report ${WORK}/rebound.json
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "replaying with other bindings failed (${rc}):\n${err}")
endif()
file(READ ${WORK}/recorded1.json a)
file(READ ${WORK}/rebound.json b)
untimed("${a}" a)
untimed("${b}" b)
if(NOT a STREQUAL b)
  message(FATAL_ERROR "with other bindings the replay's report differs:\n${a}\n---\n${b}")
endif()
file(READ ${WORK}/rebound/settings.json after)
if(NOT after STREQUAL rebound)
  message(FATAL_ERROR "the replay changed the player's settings:\n${after}")
endif()

# Bad files: a reason and exit code 1, never a run.
file(READ ${WORK}/run1.rpl good HEX)
string(LENGTH "${good}" hexlen)
math(EXPR half "${hexlen} / 2")
string(SUBSTRING "${good}" 0 ${half} cut)
set(bad_truncated "${cut}")
string(HEX "not a replay at all" bad_garbage)
string(SUBSTRING "${good}" 0 16 magic)
string(SUBSTRING "${good}" 24 -1 rest)
set(bad_version "${magic}09000000${rest}")
foreach(kind truncated garbage version)
  # Hex pairs to bytes.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${bad_${kind}}")
  execute_process(COMMAND printf "${escaped}" OUTPUT_FILE ${WORK}/bad-${kind}.rpl)
  execute_process(COMMAND ${GAME} --headless --replay ${WORK}/bad-${kind}.rpl
                          --data-dir ${WORK}/save1
    RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT err MATCHES "cannot play the replay")
    message(FATAL_ERROR "a ${kind} replay file: exit ${rc}, said:\n${err}")
  endif()
endforeach()
execute_process(COMMAND ${GAME} --headless --replay ${WORK}/bad-version.rpl --data-dir ${WORK}/save1
  ERROR_VARIABLE err)
if(NOT err MATCHES "version 9")
  message(FATAL_ERROR "a newer replay file should say its version:\n${err}")
endif()
execute_process(COMMAND ${GAME} --headless --replay ${WORK}/run1.rpl --seed 4 --data-dir ${WORK}/save1
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 2)
  message(FATAL_ERROR "--replay with --seed should be refused:\n${err}")
endif()
# A session without the autopilot replays too, and has no report to write.
execute_process(COMMAND ${GAME} --headless --frames 60 --seed 9 --data-dir ${WORK}/save1
                        --record ${WORK}/player.rpl OUTPUT_VARIABLE played RESULT_VARIABLE rc)
execute_process(COMMAND ${GAME} --headless --replay ${WORK}/player.rpl --data-dir ${WORK}/other1
                OUTPUT_VARIABLE replayed RESULT_VARIABLE rc2)
string(REGEX REPLACE "\"saveDirectory\"[^\n]*" "" played "${played}")
string(REGEX REPLACE "\"saveDirectory\"[^\n]*" "" replayed "${replayed}")
if(NOT rc EQUAL 0 OR NOT rc2 EQUAL 0 OR NOT played STREQUAL replayed)
  message(FATAL_ERROR "a session without the autopilot replays differently:\n${played}\n${replayed}")
endif()
execute_process(COMMAND ${GAME} --headless --replay ${WORK}/player.rpl --data-dir ${WORK}/other1
                        --report ${WORK}/none.json RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR NOT err MATCHES "no report")
  message(FATAL_ERROR "--report with a replay without the autopilot should be refused:\n${err}")
endif()
