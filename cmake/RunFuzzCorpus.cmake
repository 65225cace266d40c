# Runs a fuzz target's corpus driver: cmake -DTARGET=<exe> -DCORPUS=<dir> -P RunFuzzCorpus.cmake
# Passes when the driver does (no crash, some input past the reader's first check) and the target
# printed nothing on standard output, which its quiet console promises.
execute_process(COMMAND ${TARGET} ${CORPUS}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${errors}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TARGET} failed (${status})")
endif()
if(NOT output STREQUAL "")
  string(LENGTH "${output}" length)
  string(SUBSTRING "${output}" 0 2000 start)
  message(FATAL_ERROR "${TARGET} wrote ${length} bytes to standard output despite its quiet console:\n${start}")
endif()
