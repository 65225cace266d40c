# The game's endless ground strip: µs and managed bytes per segment as the strip builds it, beside
# building the same six-vertex mesh directly; and a soak of 10 minutes' game time at menu speed
# (30000 frames of 0.02 s at 30 units a second) reporting the live segments, the scene's objects
# and the managed heap after the first screen and at the end.
set(strip_bench_managed ${CMAKE_BINARY_DIR}/BenchData/GroundStrip/Managed)
mirel_add_managed_assembly(managed_strip_bench
  OUTPUT ${strip_bench_managed}/MirelGroundStripBench.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Managed/GroundStripBench.cs
  REFERENCES ${MIREL_ENGINE_ASSEMBLY} ${MIREL_GAME_ASSEMBLY}
  DEPENDS managed_mirelengine managed_game)
add_custom_command(
  OUTPUT ${strip_bench_managed}/MirelEngine.dll ${strip_bench_managed}/MirelGame.dll
  COMMAND ${CMAKE_COMMAND} -E make_directory ${strip_bench_managed}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_ENGINE_ASSEMBLY} ${strip_bench_managed}/MirelEngine.dll
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_GAME_ASSEMBLY} ${strip_bench_managed}/MirelGame.dll
  DEPENDS ${MIREL_ENGINE_ASSEMBLY} ${MIREL_GAME_ASSEMBLY} managed_mirelengine managed_game)
add_custom_target(managed_strip_bench_copy ALL DEPENDS ${strip_bench_managed}/MirelEngine.dll ${strip_bench_managed}/MirelGame.dll)

mirel_add_benchmark(bench_ground_strip
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/GroundStripBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_exportgenerated mirel_player mirel_scripting mirel_engine_aot mirel_game_aot mirel_registration mirel_physics)
target_compile_definitions(bench_ground_strip PRIVATE MIREL_STRIP_BENCH_DATA_DIR="${CMAKE_BINARY_DIR}/BenchData/GroundStrip")
add_dependencies(bench_ground_strip managed_strip_bench managed_strip_bench_copy)
