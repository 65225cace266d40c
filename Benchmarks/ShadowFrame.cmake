# One frame of the shadowed-boxes scene (a shadowing directional light over three boxes and a
# ground) in `mirel` headless on the iPad profile, beside the same scene with the light's shadows
# off: what drawing and sampling the shadow map costs a frame.
find_package(nlohmann_json REQUIRED)
mirel_add_benchmark(bench_shadowframe
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ShadowFrameBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS nlohmann_json::nlohmann_json)
target_compile_definitions(bench_shadowframe PRIVATE MIREL_EXECUTABLE="$<TARGET_FILE:mirel>"
                                                     MIREL_SHIPPED_DATA="${CMAKE_BINARY_DIR}/Data"
                                                     MIREL_DATA_BUILDER="$<TARGET_FILE:DataBuilder>"
                                                     MIREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(bench_shadowframe mirel DataBuilder data)
