# The Animator passes' job bodies (evaluate, humanoid apply) over 1-1000 Animators' records, on our
# job scheduler at 0 and N workers and on TBB's parallel_for calling the same functions.
find_package(TBB REQUIRED)
mirel_add_benchmark(bench_animator_passes
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/AnimatorPassesBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_motivar mirel_utilities TBB::tbb)
