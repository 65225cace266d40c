find_package(TBB REQUIRED)
mirel_add_benchmark(bench_jobs
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/JobsBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_utilities TBB::tbb)
