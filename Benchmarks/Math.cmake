# Math kernels against glm and Eigen, and the SSE skinning and vertex kernels against their scalar twins.
find_package(Eigen3 REQUIRED)
find_package(glm REQUIRED)
mirel_add_benchmark(bench_math
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MathBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_utilities Eigen3::Eigen glm::glm)
