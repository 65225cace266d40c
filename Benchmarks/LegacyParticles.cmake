mirel_add_benchmark(bench_legacyparticles
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/LegacyParticlesBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_particles mirel_player mirel_registration)
