mirel_add_benchmark(bench_particlerenderer
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ParticleRendererBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_particles mirel_player mirel_registration)
