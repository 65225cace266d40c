# layer_check_report(<check> <violations...>): fails the script with one line per violation, or
# says that everything follows the rules.
function(layer_check_report check success)
  set(violations ${ARGN})
  list(LENGTH violations count)
  if(count GREATER 0)
    string(REPLACE ";" "\n  " text "${violations}")
    message(FATAL_ERROR "${check}: ${count} place(s) break the layer rules:\n  ${text}")
  endif()
  message(STATUS "${check}: ${success}")
endfunction()
