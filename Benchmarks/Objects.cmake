# Instance-ID lookup (dense hash map against std::unordered_map) and SendMessage dispatch to
# 10,000 components against a plain virtual-call loop.
mirel_add_benchmark(bench_objects
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ObjectsBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_baseclasses mirel_registration)
