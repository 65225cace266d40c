find_package(ZLIB REQUIRED)
mirel_add_benchmark(bench_hashing
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/HashingBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_utilities ZLIB::ZLIB)
