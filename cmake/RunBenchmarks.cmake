# Runs every benchmark program in turn (cmake -DBENCHMARKS=<a;b;...> -DRESULTS=<folder> -P ...),
# each to its end even when an earlier one failed, its output shown as it comes and kept in
# RESULTS/<program>.txt. Then prints every program's ratio lines together with the time the run
# took, names the programs that failed (non-zero exit: an error, a script that threw, a workload
# without a "mirel" row) and fails when there is any.
if(NOT BENCHMARKS OR NOT RESULTS)
  message(FATAL_ERROR "RunBenchmarks.cmake needs BENCHMARKS and RESULTS")
endif()
file(MAKE_DIRECTORY ${RESULTS})
string(TIMESTAMP started "%s")
set(failed)
set(summary)
foreach(program ${BENCHMARKS})
  get_filename_component(name ${program} NAME)
  set(log ${RESULTS}/${name}.txt)
  message("==== ${name}")
  execute_process(COMMAND ${program} --benchmark_min_time=0.2
                  COMMAND tee ${log}
                  RESULTS_VARIABLE codes)
  list(GET codes 0 code)
  if(NOT code STREQUAL "0")
    list(APPEND failed "${name} (${code})")
  endif()
  # The ratio and failure lines, without the table's colour codes (whose brackets would also
  # confuse a CMake list of the lines).
  execute_process(COMMAND grep -a -E "/ mirel = |mirel alone, nothing|FAILED " ${log}
                  COMMAND sed -e "s/\\x1b\\[[0-9;]*m//g" -e "s/^FAILED/  FAILED/"
                  OUTPUT_VARIABLE found)
  string(APPEND summary "${name}\n${found}")
endforeach()
string(TIMESTAMP finished "%s")
math(EXPR seconds "${finished} - ${started}")
list(LENGTH BENCHMARKS count)
file(WRITE ${RESULTS}/ratios.txt "${summary}")
message("\n==== Ratios of every benchmark (other implementation's time / mirel's time)\n${summary}")
message("${count} benchmark programs ran in ${seconds} s; ratios kept in ${RESULTS}/ratios.txt")
if(failed)
  list(JOIN failed ", " failed_text)
  message(FATAL_ERROR "benchmark programs that failed: ${failed_text}")
endif()
