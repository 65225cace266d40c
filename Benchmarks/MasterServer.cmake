# Decoding a 1,000-row host-list reply into host records, against copying the same bytes.
mirel_add_benchmark(bench_masterserver
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MasterServerBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_network mirel_netkit mirel_baseclasses mirel_registration)
