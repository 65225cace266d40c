# The player's levels: LevelStore.LoadRecords of 50 and 200 stored levels of 200 pieces each (the
# preferences in memory) beside pugixml parsing the same level texts, and ServerResponse.ParseA
# of a reply of 100 level records.
set(levelstore_bench_managed ${CMAKE_BINARY_DIR}/BenchData/LevelStore/Managed)
mirel_add_managed_assembly(managed_levelstore_bench
  OUTPUT ${levelstore_bench_managed}/MirelLevelStoreBench.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Managed/LevelStoreBench.cs ${CMAKE_CURRENT_SOURCE_DIR}/Managed/LevelXmlBench.cs
  REFERENCES ${MIREL_ENGINE_ASSEMBLY} ${MIREL_GAME_ASSEMBLY}
  DEPENDS managed_mirelengine managed_game)
add_custom_command(
  OUTPUT ${levelstore_bench_managed}/MirelEngine.dll ${levelstore_bench_managed}/MirelGame.dll
  COMMAND ${CMAKE_COMMAND} -E make_directory ${levelstore_bench_managed}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_ENGINE_ASSEMBLY} ${levelstore_bench_managed}/MirelEngine.dll
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_GAME_ASSEMBLY} ${levelstore_bench_managed}/MirelGame.dll
  DEPENDS ${MIREL_ENGINE_ASSEMBLY} ${MIREL_GAME_ASSEMBLY} managed_mirelengine managed_game)
add_custom_target(managed_levelstore_bench_copy ALL
                  DEPENDS ${levelstore_bench_managed}/MirelEngine.dll ${levelstore_bench_managed}/MirelGame.dll)

find_package(pugixml REQUIRED)
mirel_add_benchmark(bench_level_store
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/LevelStoreBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_exportgenerated mirel_scripting mirel_engine_aot mirel_game_aot mirel_registration pugixml::pugixml)
target_compile_definitions(bench_level_store PRIVATE MIREL_LEVELSTORE_BENCH_DATA_DIR="${CMAKE_BINARY_DIR}/BenchData/LevelStore")
add_dependencies(bench_level_store managed_levelstore_bench managed_levelstore_bench_copy)
