# The game's tap input: µs per TapInput.Update hovering over 100 and 1,000 box-collider buttons
# (one ray per frame from the pointer, as on the desktop player), beside a bare Bullet rayTest of
# the same ray over the same boxes.
set(tap_bench_managed ${CMAKE_BINARY_DIR}/BenchData/TapInput/Managed)
mirel_add_managed_assembly(managed_tap_bench
  OUTPUT ${tap_bench_managed}/MirelTapBench.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Managed/TapInputBench.cs
  REFERENCES ${MIREL_ENGINE_ASSEMBLY} ${MIREL_GAME_ASSEMBLY}
  DEPENDS managed_mirelengine managed_game)
add_custom_command(
  OUTPUT ${tap_bench_managed}/MirelEngine.dll ${tap_bench_managed}/MirelGame.dll
  COMMAND ${CMAKE_COMMAND} -E make_directory ${tap_bench_managed}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_ENGINE_ASSEMBLY} ${tap_bench_managed}/MirelEngine.dll
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_GAME_ASSEMBLY} ${tap_bench_managed}/MirelGame.dll
  DEPENDS ${MIREL_ENGINE_ASSEMBLY} ${MIREL_GAME_ASSEMBLY} managed_mirelengine managed_game)
add_custom_target(managed_tap_bench_copy ALL DEPENDS ${tap_bench_managed}/MirelEngine.dll ${tap_bench_managed}/MirelGame.dll)

find_package(PkgConfig REQUIRED)
pkg_check_modules(BULLET_TAP_BENCH REQUIRED bullet)
mirel_add_benchmark(bench_tap_input
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/TapInputBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_exportgenerated mirel_player mirel_scripting mirel_engine_aot mirel_game_aot mirel_physics
       mirel_shell_platform mirel_registration BulletDynamics BulletCollision LinearMath)
target_include_directories(bench_tap_input SYSTEM PRIVATE ${BULLET_TAP_BENCH_INCLUDE_DIRS})
target_compile_definitions(bench_tap_input PRIVATE MIREL_TAP_BENCH_DATA_DIR="${CMAKE_BINARY_DIR}/BenchData/TapInput")
add_dependencies(bench_tap_input managed_tap_bench managed_tap_bench_copy)
