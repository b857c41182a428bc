# A recorded session played back gives the same run: the same report (timings
# aside) and the same world-state hashes, for several seeds and every vehicle.
# A bad replay file is refused with its reason and exit code 1.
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
