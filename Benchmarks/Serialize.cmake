# Serialized-file throughput: reading a large generated file from memory and writing it, beside a
# plain memcpy of the same bytes.
mirel_add_benchmark(bench_serialize
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SerializeBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_serialize mirel_registration)
