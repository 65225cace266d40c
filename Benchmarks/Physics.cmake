# One fixed step of the physics module (simulate, pose write-back, contact reports and their
# dispatch) against a raw Bullet world stepping the same resting bodies.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BULLET_PHYSICS_BENCH REQUIRED bullet)
mirel_add_benchmark(bench_physics
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PhysicsBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_physics mirel_registration BulletDynamics BulletCollision LinearMath)
target_include_directories(bench_physics SYSTEM PRIVATE ${BULLET_PHYSICS_BENCH_INCLUDE_DIRS})

# A whole engine frame: 100, 500 and 2,000 boxes dropped onto a ground box, each with a C#
# behaviour reading its position, run by the PlayerLoop for 300 frames (one fixed step of 1/50 s
# each, rendering off), beside raw Bullet stepping the same bodies 300 times.
set(bench_physics_managed_dir ${CMAKE_BINARY_DIR}/BenchData/Managed)
mirel_add_managed_assembly(managed_bench_physics_scripts
  OUTPUT ${bench_physics_managed_dir}/MirelBenchPhysics.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Managed/PhysicsBehaviours.cs
  REFERENCES ${MIREL_ENGINE_ASSEMBLY}
  DEPENDS managed_mirelengine)
mirel_add_benchmark(bench_physics_frame
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PhysicsFrameBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_exportgenerated mirel_player mirel_scripting mirel_engine_aot mirel_physics mirel_registration
       BulletDynamics BulletCollision LinearMath)
target_include_directories(bench_physics_frame SYSTEM PRIVATE ${BULLET_PHYSICS_BENCH_INCLUDE_DIRS})
target_compile_definitions(bench_physics_frame PRIVATE MIREL_BENCH_DATA_DIR="${CMAKE_BINARY_DIR}/BenchData")
add_dependencies(bench_physics_frame managed_bench_physics_scripts managed_bench_engine_copy)

# One fixed step of 1 to 64 resting boxes, each receiving "OnCollisionStay": in a C# behaviour
# (a managed Collision and contact array per receiver, with the managed bytes per step) against a
# native component receiving the engine's record.
mirel_add_benchmark(bench_collisions
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/CollisionDispatchBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_exportgenerated mirel_player mirel_scripting mirel_engine_aot mirel_physics mirel_registration)
target_compile_definitions(bench_collisions PRIVATE MIREL_BENCH_DATA_DIR="${CMAKE_BINARY_DIR}/BenchData")
add_dependencies(bench_collisions managed_bench_physics_scripts managed_bench_engine_copy)
