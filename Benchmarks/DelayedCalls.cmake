# One frame's delayed-call pass over 10,000 repeating calls, against a std::multimap queue doing
# the same ordering.
mirel_add_benchmark(bench_delayedcalls
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/DelayedCallsBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_baseclasses mirel_registration)
