# Level texts: the game's writer and reader of a 200-piece level in C# (microseconds and managed
# bytes per text) beside pugixml writing and reading the same text in C++.
set(levelxml_bench_managed ${CMAKE_BINARY_DIR}/BenchData/LevelXml/Managed)
mirel_add_managed_assembly(managed_levelxml_bench
  OUTPUT ${levelxml_bench_managed}/MirelLevelXmlBench.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Managed/LevelXmlBench.cs
  REFERENCES ${MIREL_ENGINE_ASSEMBLY} ${MIREL_GAME_ASSEMBLY}
  DEPENDS managed_mirelengine managed_game)
add_custom_command(
  OUTPUT ${levelxml_bench_managed}/MirelEngine.dll ${levelxml_bench_managed}/MirelGame.dll
  COMMAND ${CMAKE_COMMAND} -E make_directory ${levelxml_bench_managed}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_ENGINE_ASSEMBLY} ${levelxml_bench_managed}/MirelEngine.dll
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_GAME_ASSEMBLY} ${levelxml_bench_managed}/MirelGame.dll
  DEPENDS ${MIREL_ENGINE_ASSEMBLY} ${MIREL_GAME_ASSEMBLY} managed_mirelengine managed_game)
add_custom_target(managed_levelxml_bench_copy ALL
                  DEPENDS ${levelxml_bench_managed}/MirelEngine.dll ${levelxml_bench_managed}/MirelGame.dll)

find_package(pugixml REQUIRED)
mirel_add_benchmark(bench_level_xml
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/LevelXmlBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_exportgenerated mirel_scripting mirel_engine_aot mirel_game_aot mirel_registration pugixml::pugixml)
target_compile_definitions(bench_level_xml PRIVATE MIREL_LEVELXML_BENCH_DATA_DIR="${CMAKE_BINARY_DIR}/BenchData/LevelXml")
add_dependencies(bench_level_xml managed_levelxml_bench managed_levelxml_bench_copy)
