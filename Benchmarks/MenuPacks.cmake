# The menu's page A as its Awake builds it: three packs of ten levels from a pack list, each
# level's record read from its text, beside pugixml reading the same list and texts.
set(menupacks_bench_managed ${CMAKE_BINARY_DIR}/BenchData/MenuPacks/Managed)
mirel_add_managed_assembly(managed_menupacks_bench
  OUTPUT ${menupacks_bench_managed}/MirelMenuPacksBench.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Managed/MenuPacksBench.cs ${CMAKE_CURRENT_SOURCE_DIR}/Managed/LevelXmlBench.cs
  REFERENCES ${MIREL_ENGINE_ASSEMBLY} ${MIREL_GAME_ASSEMBLY}
  DEPENDS managed_mirelengine managed_game)
add_custom_command(
  OUTPUT ${menupacks_bench_managed}/MirelEngine.dll ${menupacks_bench_managed}/MirelGame.dll
  COMMAND ${CMAKE_COMMAND} -E make_directory ${menupacks_bench_managed}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_ENGINE_ASSEMBLY} ${menupacks_bench_managed}/MirelEngine.dll
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_GAME_ASSEMBLY} ${menupacks_bench_managed}/MirelGame.dll
  DEPENDS ${MIREL_ENGINE_ASSEMBLY} ${MIREL_GAME_ASSEMBLY} managed_mirelengine managed_game)
add_custom_target(managed_menupacks_bench_copy ALL
                  DEPENDS ${menupacks_bench_managed}/MirelEngine.dll ${menupacks_bench_managed}/MirelGame.dll)

find_package(pugixml REQUIRED)
mirel_add_benchmark(bench_menu_packs
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MenuPacksBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_exportgenerated mirel_scripting mirel_engine_aot mirel_game_aot mirel_registration pugixml::pugixml)
target_compile_definitions(bench_menu_packs PRIVATE MIREL_MENUPACKS_BENCH_DATA_DIR="${CMAKE_BINARY_DIR}/BenchData/MenuPacks")
add_dependencies(bench_menu_packs managed_menupacks_bench managed_menupacks_bench_copy)
