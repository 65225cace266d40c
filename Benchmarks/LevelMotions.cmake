# A level's moving furniture: 200 movers, rotators and blinkers, µs per frame of their Update and
# FixedUpdate calls as the behaviour managers make them, beside the same motions written as one
# C# loop over the transforms, bodies and renderers.
set(motions_bench_managed ${CMAKE_BINARY_DIR}/BenchData/LevelMotions/Managed)
mirel_add_managed_assembly(managed_motions_bench
  OUTPUT ${motions_bench_managed}/MirelLevelMotionsBench.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Managed/LevelMotionsBench.cs
  REFERENCES ${MIREL_ENGINE_ASSEMBLY} ${MIREL_GAME_ASSEMBLY}
  DEPENDS managed_mirelengine managed_game)
add_custom_command(
  OUTPUT ${motions_bench_managed}/MirelEngine.dll ${motions_bench_managed}/MirelGame.dll
  COMMAND ${CMAKE_COMMAND} -E make_directory ${motions_bench_managed}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_ENGINE_ASSEMBLY} ${motions_bench_managed}/MirelEngine.dll
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_GAME_ASSEMBLY} ${motions_bench_managed}/MirelGame.dll
  DEPENDS ${MIREL_ENGINE_ASSEMBLY} ${MIREL_GAME_ASSEMBLY} managed_mirelengine managed_game)
add_custom_target(managed_motions_bench_copy ALL DEPENDS ${motions_bench_managed}/MirelEngine.dll ${motions_bench_managed}/MirelGame.dll)

mirel_add_benchmark(bench_level_motions
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/LevelMotionsBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_exportgenerated mirel_player mirel_scripting mirel_engine_aot mirel_game_aot mirel_registration mirel_physics)
target_compile_definitions(bench_level_motions PRIVATE MIREL_MOTIONS_BENCH_DATA_DIR="${CMAKE_BINARY_DIR}/BenchData/LevelMotions")
add_dependencies(bench_level_motions managed_motions_bench managed_motions_bench_copy)
