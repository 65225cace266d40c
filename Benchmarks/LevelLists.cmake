# The level lists: the GUI list's repaint over 50, 500 and 5,000 rows (its rows outside the view
# are skipped but every separator is drawn) in microseconds and managed bytes per frame, beside
# Dear ImGui's list clipper over the same rows; and the 3D list laying out a page of 500 rows.
find_package(PkgConfig REQUIRED)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
set(levellists_bench_managed ${CMAKE_BINARY_DIR}/BenchData/LevelLists/Managed)
mirel_add_managed_assembly(managed_levellists_bench
  OUTPUT ${levellists_bench_managed}/MirelLevelListsBench.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Managed/LevelListsBench.cs
  REFERENCES ${MIREL_ENGINE_ASSEMBLY} ${MIREL_GAME_ASSEMBLY}
  DEPENDS managed_mirelengine managed_game)
add_custom_command(
  OUTPUT ${levellists_bench_managed}/MirelEngine.dll ${levellists_bench_managed}/MirelGame.dll
  COMMAND ${CMAKE_COMMAND} -E make_directory ${levellists_bench_managed}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_ENGINE_ASSEMBLY} ${levellists_bench_managed}/MirelEngine.dll
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_GAME_ASSEMBLY} ${levellists_bench_managed}/MirelGame.dll
  DEPENDS ${MIREL_ENGINE_ASSEMBLY} ${MIREL_GAME_ASSEMBLY} managed_mirelengine managed_game)
add_custom_target(managed_levellists_bench_copy ALL
                  DEPENDS ${levellists_bench_managed}/MirelEngine.dll ${levellists_bench_managed}/MirelGame.dll)

mirel_add_benchmark(bench_level_lists
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/LevelListsBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_imgui mirel_exportgenerated mirel_player mirel_scripting mirel_engine_aot mirel_game_aot mirel_registration
       PkgConfig::IMGUI)
# The GUI benchmarks' shared header names its data folder MIREL_BENCH_DATA_DIR.
target_compile_definitions(bench_level_lists PRIVATE MIREL_LEVELLISTS_BENCH_DATA_DIR="${CMAKE_BINARY_DIR}/BenchData/LevelLists"
                                                   MIREL_BENCH_DATA_DIR="${CMAKE_BINARY_DIR}/BenchData/LevelLists")
add_dependencies(bench_level_lists managed_levellists_bench managed_levellists_bench_copy)
