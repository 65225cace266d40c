# Load throughput of a large generated level through the persistent manager, against a plain read
# of the same file's bytes from the page cache.
mirel_add_benchmark(bench_loading
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/LoadingBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_serialize mirel_registration)
