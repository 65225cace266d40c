# One fixed step of the physics module (simulate, pose write-back, contact reports and their
# dispatch) against a raw Bullet world stepping the same resting bodies.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BULLET_PHYSICS_BENCH REQUIRED bullet)
mirel_add_benchmark(bench_physics
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PhysicsBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_physics mirel_registration BulletDynamics BulletCollision LinearMath)
target_include_directories(bench_physics SYSTEM PRIVATE ${BULLET_PHYSICS_BENCH_INCLUDE_DIRS})
