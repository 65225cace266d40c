# The level builder: Build and capture of a 200-piece level in C# beside 200 plain Instantiate
# calls of its prefabs (microseconds per level).
set(levelbuild_bench_managed ${CMAKE_BINARY_DIR}/BenchData/LevelBuild/Managed)
mirel_add_managed_assembly(managed_levelbuild_bench
  OUTPUT ${levelbuild_bench_managed}/MirelLevelBuildBench.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Managed/LevelBuildBench.cs ${CMAKE_CURRENT_SOURCE_DIR}/Managed/LevelXmlBench.cs
  REFERENCES ${MIREL_ENGINE_ASSEMBLY} ${MIREL_GAME_ASSEMBLY}
  DEPENDS managed_mirelengine managed_game)
add_custom_command(
  OUTPUT ${levelbuild_bench_managed}/MirelEngine.dll ${levelbuild_bench_managed}/MirelGame.dll
  COMMAND ${CMAKE_COMMAND} -E make_directory ${levelbuild_bench_managed}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_ENGINE_ASSEMBLY} ${levelbuild_bench_managed}/MirelEngine.dll
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_GAME_ASSEMBLY} ${levelbuild_bench_managed}/MirelGame.dll
  DEPENDS ${MIREL_ENGINE_ASSEMBLY} ${MIREL_GAME_ASSEMBLY} managed_mirelengine managed_game)
add_custom_target(managed_levelbuild_bench_copy ALL
                  DEPENDS ${levelbuild_bench_managed}/MirelEngine.dll ${levelbuild_bench_managed}/MirelGame.dll)

mirel_add_benchmark(bench_level_build
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/LevelBuildBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_exportgenerated mirel_scripting mirel_engine_aot mirel_game_aot mirel_registration)
target_compile_definitions(bench_level_build PRIVATE MIREL_LEVELBUILD_BENCH_DATA_DIR="${CMAKE_BINARY_DIR}/BenchData/LevelBuild")
add_dependencies(bench_level_build managed_levelbuild_bench managed_levelbuild_bench_copy)
