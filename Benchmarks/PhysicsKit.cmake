# The physics kit layer against a raw Bullet world of the same bodies.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BULLET_BENCH REQUIRED bullet)
mirel_add_benchmark(bench_physicskit
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PhysicsKitBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_physicskit BulletDynamics BulletCollision LinearMath)
target_include_directories(bench_physicskit SYSTEM PRIVATE ${BULLET_BENCH_INCLUDE_DIRS})
