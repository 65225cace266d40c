# Legacy animation sampling of N states x M bindings (cached blend up to 32 states, generic from
# 33), against a plain loop evaluating the same curves into the same floats.
mirel_add_benchmark(bench_animationsampling
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/AnimationSamplingBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_animation mirel_registration)
