# The cost of a PlayerLoop frame: empty, and with 10,000 behaviours in the Update, FixedUpdate and
# LateUpdate phases beside a plain loop making the same 30,000 virtual calls.
mirel_add_benchmark(bench_playerloop
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PlayerLoopBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_player mirel_registration)
