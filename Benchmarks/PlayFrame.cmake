# One frame of the play scene (first level, the truck and its passengers) in `mirel` headless on
# the iPad profile: ms per frame with physics, scripts and rendering apart and the draw count,
# beside raw GL filling the same 2048 x 1536 pixels once on the same headless device.
find_package(nlohmann_json REQUIRED)
mirel_add_benchmark(bench_playframe
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PlayFrameBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_eagl nlohmann_json::nlohmann_json)
target_compile_definitions(bench_playframe PRIVATE MIREL_EXECUTABLE="$<TARGET_FILE:mirel>"
                                                   MIREL_TEST_DATA="${CMAKE_BINARY_DIR}/TestData"
                                                   MIREL_DATA_BUILDER="$<TARGET_FILE:DataBuilder>"
                                                   MIREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
# The scene's scripts and resources are the data target's (TestData); without them the benchmark
# says so.
add_dependencies(bench_playframe mirel DataBuilder)
