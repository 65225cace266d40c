# The particle system renderer's hot loops: camera-facing billboards for 1,000 to 100,000 particles
# (ns per particle, bytes written per frame) beside an Eigen-vectorised loop writing the same
# vertices; mesh particles (vertices per second); the in-place sort beside std::sort plus a
# permutation into fresh arrays.
find_package(Eigen3 REQUIRED)
mirel_add_benchmark(bench_particlesystemrenderer
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ParticleSystemRendererBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_particles mirel_player mirel_registration Eigen3::Eigen)
