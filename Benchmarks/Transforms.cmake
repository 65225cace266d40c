# Transform world-matrix update of a 10,000-node hierarchy against plain Matrix4x4f products.
mirel_add_benchmark(bench_transforms
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/TransformsBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_baseclasses)
