mirel_add_benchmark(bench_animationcurve
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/AnimationCurveBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_animation mirel_registration)
