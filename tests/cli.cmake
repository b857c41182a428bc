# The game's command line: help and version exit 0, a mistake exits 2 with a
# message before anything is played.
set(cases
  "0|pileup 0|--help"
  "0|usage: pileup|-h"
  "0|^pileup [0-9]+\\.[0-9]+\\.[0-9]+|--version"
  "2|--view goes with --preview|--headless --view Camera_Dummy"
  "2|cannot keep the saved game|--headless --data-dir /proc/pileup"
  "2|cannot write the report|--headless --autopilot --report /no/such/folder/r.json"
  "2|missing value for --report|--headless --autopilot --report --runs 2"
  "2|unknown option --frobnicate|--frobnicate"
  "2|--window-mode takes windowed, borderless or fullscreen|--headless --window-mode huge"
  "2|--resolution needs WIDTHxHEIGHT|--headless --resolution 1920by1080"
  "2|--frame-cap takes 30, 60, 90, 120, 144 or 0|--headless --frame-cap 75"
  "2|--quality takes low, medium or high|--headless --quality ultra"
  "2|--render-scale takes a share of the screen|--headless --render-scale 0.1"
  "2|--render-scale takes a share of the screen|--headless --render-scale 150"
  "2|--render-scale takes a share of the screen|--headless --render-scale half"
  "2|--vsync and --no-vsync cannot go together|--headless --vsync --no-vsync")
foreach(c ${cases})
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 want)
  list(GET parts 1 text)
  list(GET parts 2 argline)
  separate_arguments(args UNIX_COMMAND "${argline}")
  execute_process(COMMAND ${GAME} --data-dir ${WORK} ${args}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL want)
    message(FATAL_ERROR "pileup ${args}: exit ${rc}, expected ${want}\n${out}${err}")
  endif()
  if(NOT "${out}${err}" MATCHES "${text}")
    message(FATAL_ERROR "pileup ${args}: no \"${text}\" in\n${out}${err}")
  endif()
endforeach()
