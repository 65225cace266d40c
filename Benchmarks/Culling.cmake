# The renderer scene's culling pass against a plain GLM sphere-in-frustum loop over the same objects.
find_package(glm REQUIRED)
mirel_add_benchmark(bench_culling
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/CullingBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_camera glm::glm)
