# The tweening engine: ns per curve evaluation in C# beside tweeny's twins of the same curves in C++, the
# frame cost of 10 to 5,000 looping value tweens with launch and dispose churn beside a plain C#
# behaviour doing the same lerp and message each frame, 1,000 move tweens on plain objects and on
# rigidbodies beside a behaviour writing the same positions, and path points and lengths in C#
# beside the same Catmull-Rom curve in C++ over Eigen.
find_package(Eigen3 REQUIRED)
set(tween_bench_managed ${CMAKE_BINARY_DIR}/BenchData/Tween/Managed)
mirel_add_managed_assembly(managed_tween_bench
  OUTPUT ${tween_bench_managed}/MirelTweenBench.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Managed/TweenBench.cs
  REFERENCES ${MIREL_ENGINE_ASSEMBLY} ${MIREL_GAME_ASSEMBLY}
  DEPENDS managed_mirelengine managed_game)
add_custom_command(
  OUTPUT ${tween_bench_managed}/MirelEngine.dll ${tween_bench_managed}/MirelGame.dll
  COMMAND ${CMAKE_COMMAND} -E make_directory ${tween_bench_managed}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_ENGINE_ASSEMBLY} ${tween_bench_managed}/MirelEngine.dll
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_GAME_ASSEMBLY} ${tween_bench_managed}/MirelGame.dll
  DEPENDS ${MIREL_ENGINE_ASSEMBLY} ${MIREL_GAME_ASSEMBLY} managed_mirelengine managed_game)
add_custom_target(managed_tween_bench_copy ALL DEPENDS ${tween_bench_managed}/MirelEngine.dll ${tween_bench_managed}/MirelGame.dll)

mirel_add_benchmark(bench_tween
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/TweenBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_exportgenerated mirel_player mirel_scripting mirel_physics mirel_engine_aot mirel_game_aot mirel_registration
       Eigen3::Eigen)
target_compile_definitions(bench_tween PRIVATE MIREL_TWEEN_BENCH_DATA_DIR="${CMAKE_BINARY_DIR}/BenchData/Tween")
add_dependencies(bench_tween managed_tween_bench managed_tween_bench_copy)
