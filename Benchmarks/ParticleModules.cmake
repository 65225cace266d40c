# The particle system's per-step modules: 10,000 particles stepped with every module off and on
# beside a plain loop of the same integration; the collision cache beside google::dense_hash_map;
# world-collision rays per second for 1 to 8 colliding systems on the job scheduler (the raw
# rayTest side is bench_raycasts).
mirel_add_benchmark(bench_particlemodules
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ParticleModulesBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_particles mirel_physics mirel_player mirel_registration)
