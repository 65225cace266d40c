# Mesh kernels against meshoptimizer (strips, welding) and an Eigen loop (vertex transform).
find_package(Eigen3 REQUIRED)
find_package(meshoptimizer REQUIRED)
mirel_add_benchmark(bench_meshes
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MeshesBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_filters Eigen3::Eigen meshoptimizer::meshoptimizer)
