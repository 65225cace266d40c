# TLSF pool and MemoryPool against glibc malloc/free.
mirel_add_benchmark(bench_tlsf
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/TlsfBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_utilities)
