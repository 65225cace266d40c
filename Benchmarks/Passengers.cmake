# One fixed step of 1 to 64 passengers (joint, constant force and the game's passenger script)
# resting on a truck bed, with the managed bytes per step, beside raw Bullet stepping the same boxes.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BULLET_PASSENGER_BENCH REQUIRED bullet)
set(bench_passenger_game ${CMAKE_BINARY_DIR}/BenchData/Managed/MirelGame.dll)
add_custom_command(
  OUTPUT ${bench_passenger_game}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/BenchData/Managed
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_GAME_ASSEMBLY} ${bench_passenger_game}
  DEPENDS ${MIREL_GAME_ASSEMBLY} managed_game)
add_custom_target(managed_bench_game_copy ALL DEPENDS ${bench_passenger_game})
mirel_add_benchmark(bench_passengers
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PassengerStepBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_exportgenerated mirel_player mirel_scripting mirel_engine_aot mirel_physics mirel_registration
       BulletDynamics BulletCollision LinearMath)
target_include_directories(bench_passengers SYSTEM PRIVATE ${BULLET_PASSENGER_BENCH_INCLUDE_DIRS})
target_compile_definitions(bench_passengers PRIVATE MIREL_BENCH_DATA_DIR="${CMAKE_BINARY_DIR}/BenchData")
add_dependencies(bench_passengers managed_bench_physics_scripts managed_bench_engine_copy managed_bench_game_copy)
