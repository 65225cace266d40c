# Ray throughput on 1 to 8 threads: batches of segments through the engine's ray interface (the
# particles' world-collision query) against Bullet's own rayTest on the same static boxes.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BULLET_RAYCAST_BENCH REQUIRED bullet)
mirel_add_benchmark(bench_raycasts
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/RaycastBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_physics mirel_registration BulletDynamics BulletCollision LinearMath)
target_include_directories(bench_raycasts SYSTEM PRIVATE ${BULLET_RAYCAST_BENCH_INCLUDE_DIRS})
