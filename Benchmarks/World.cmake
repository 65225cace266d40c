# The game's world: ms to build the ground's edge boxes over a 200-tile level at load, beside
# sorting and pairing the same vertices in a plain loop; µs per pitch-bend frame over 16 and 64
# sounds among 500 other objects, searching the scene each frame or writing the list found once.
set(world_bench_managed ${CMAKE_BINARY_DIR}/BenchData/World/Managed)
mirel_add_managed_assembly(managed_world_bench
  OUTPUT ${world_bench_managed}/MirelWorldBench.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Managed/WorldBench.cs
  REFERENCES ${MIREL_ENGINE_ASSEMBLY} ${MIREL_GAME_ASSEMBLY}
  DEPENDS managed_mirelengine managed_game)
add_custom_command(
  OUTPUT ${world_bench_managed}/MirelEngine.dll ${world_bench_managed}/MirelGame.dll
  COMMAND ${CMAKE_COMMAND} -E make_directory ${world_bench_managed}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_ENGINE_ASSEMBLY} ${world_bench_managed}/MirelEngine.dll
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_GAME_ASSEMBLY} ${world_bench_managed}/MirelGame.dll
  DEPENDS ${MIREL_ENGINE_ASSEMBLY} ${MIREL_GAME_ASSEMBLY} managed_mirelengine managed_game)
add_custom_target(managed_world_bench_copy ALL DEPENDS ${world_bench_managed}/MirelEngine.dll ${world_bench_managed}/MirelGame.dll)

mirel_add_benchmark(bench_world
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/WorldBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_exportgenerated mirel_player mirel_scripting mirel_engine_aot mirel_game_aot mirel_registration mirel_physics mirel_audio)
target_compile_definitions(bench_world PRIVATE MIREL_WORLD_BENCH_DATA_DIR="${CMAKE_BINARY_DIR}/BenchData/World")
add_dependencies(bench_world managed_world_bench managed_world_bench_copy)
