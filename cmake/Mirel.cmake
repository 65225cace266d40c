# Helpers shared by every subsystem's CMakeLists.txt.

# Warnings for our own code; CI turns them into errors.
function(mirel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(MIREL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# mirel_add_library(<name> [SOURCES_DIR dir] [MORE_DIRS dir...] [LIBS ...] [EXCLUDE regex]
#                   [FILES file...])
# One static library per subsystem, built from every .cpp/.c of its folder and subfolders,
# so that adding a class is adding its two files. FILES names the sources instead, for a folder
# that holds two libraries (the other one then EXCLUDEs them).
function(mirel_add_library name)
  cmake_parse_arguments(ARG "" "SOURCES_DIR;EXCLUDE" "LIBS;EXTRA_SOURCES;MORE_DIRS;FILES" ${ARGN})
  if(NOT ARG_SOURCES_DIR)
    set(ARG_SOURCES_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(ARG_FILES)
    set(sources "")
    foreach(file ${ARG_FILES})
      if(NOT IS_ABSOLUTE ${file})
        set(file ${ARG_SOURCES_DIR}/${file})
      endif()
      if(NOT EXISTS ${file})
        message(FATAL_ERROR "mirel_add_library(${name}): no source ${file}")
      endif()
      list(APPEND sources ${file})
    endforeach()
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
         ${ARG_SOURCES_DIR}/*.cpp ${ARG_SOURCES_DIR}/*.c)
  endif()
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  foreach(dir ${ARG_MORE_DIRS})
    file(GLOB_RECURSE more CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND sources ${more})
  endforeach()
  if(NOT sources AND NOT ARG_EXTRA_SOURCES)
    # A subsystem whose folder holds only headers so far.
    add_library(${name} INTERFACE)
    if(ARG_LIBS)
      target_link_libraries(${name} INTERFACE ${ARG_LIBS})
    endif()
    return()
  endif()
  add_library(${name} STATIC ${sources} ${ARG_EXTRA_SOURCES})
  mirel_warnings(${name})
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
endfunction()

# mirel_add_gtest(<name> LABEL <label> [SOURCES ...] [GLOB dir] [LIBS ...])
# One GoogleTest executable; every test in it is registered with CTest under the label.
function(mirel_add_gtest name)
  cmake_parse_arguments(ARG "" "LABEL;GLOB;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  set(sources ${ARG_SOURCES})
  if(ARG_GLOB)
    file(GLOB globbed CONFIGURE_DEPENDS ${ARG_GLOB}/*.cpp)
    list(APPEND sources ${globbed})
  endif()
  if(NOT sources)
    return()
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  find_package(GTest REQUIRED)
  add_executable(${name} ${sources})
  mirel_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  include(GoogleTest)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT})
  mirel_gtest_environment(${name} "MIREL_SOURCE_DIR=${CMAKE_SOURCE_DIR};MIREL_BUILD_DIR=${CMAKE_BINARY_DIR}")
endfunction()

# mirel_gtest_environment(<target> "<VAR=value>;<VAR=value>...")
# Gives every test discovered from <target> these environment variables. A list passed through
# gtest_discover_tests' PROPERTIES keeps only its first entry, so the whole list is set by a
# script that ctest reads after the discovered tests (their names are in <target>_TESTS there).
# The software GL driver would start one rasteriser thread per processor in every test process;
# under `ctest -j$(nproc)` that is nproc squared threads, so each test gets a fixed few.
function(mirel_gtest_environment target environment)
  list(APPEND environment "LP_NUM_THREADS=2")
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake)
  file(WRITE ${script}
       "if(${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT [==[${environment}]==])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# mirel_add_fuzz_target(<name> SOURCES ... LIBS ... CORPUS dir [DICT file])
# Under MIREL_FUZZ a libFuzzer executable; otherwise a plain executable whose driver feeds it
# every file of the seed corpus once, registered as a CTest test labelled "fuzz" that also checks
# the target's console stays quiet. DICT names a libFuzzer dictionary of the format's magic
# numbers and words, which the fuzz runs pass to the target.
function(mirel_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "CORPUS;DICT" "SOURCES;LIBS" ${ARGN})
  set(exe fuzz_${name})
  if(MIREL_FUZZ)
    add_executable(${exe} ${ARG_SOURCES})
    target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${exe} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/Tests/Fuzz/FuzzCorpusDriver.cpp)
  endif()
  mirel_warnings(${exe})
  target_link_libraries(${exe} PRIVATE ${ARG_LIBS})
  add_dependencies(fuzz_targets ${exe})
  set_property(GLOBAL APPEND PROPERTY MIREL_FUZZ_TARGETS "${exe}|${ARG_CORPUS}|${ARG_DICT}")
  if(NOT MIREL_FUZZ)
    add_test(NAME fuzz.${name}
             COMMAND ${CMAKE_COMMAND} -DTARGET=$<TARGET_FILE:${exe}> -DCORPUS=${ARG_CORPUS}
                     -P ${CMAKE_SOURCE_DIR}/cmake/RunFuzzCorpus.cmake)
    set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 300)
  endif()
endfunction()

# mirel_add_benchmark(<name> SOURCES ... LIBS ...)
# The shared main (BenchMain.cpp, among the sources) watches the log for exceptions thrown by
# scripts during a benchmark, hence the utilities library.
function(mirel_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  mirel_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} mirel_utilities benchmark::benchmark)
  set_property(GLOBAL APPEND PROPERTY MIREL_BENCHMARK_TARGETS ${name})
endfunction()
