# Particle systems stepped on the job scheduler (particles per second, 1,000 to 100,000 particles
# at 0 and N workers) beside TBB's parallel_for over the same update jobs; the optimized min-max
# curve beside the keyframed curve's evaluation.
find_package(TBB REQUIRED)
mirel_add_benchmark(bench_particlesystem
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ParticleSystemBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_particles mirel_player mirel_registration TBB::tbb)
