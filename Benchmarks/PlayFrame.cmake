# One frame of the play scene (first level, the truck and its passengers) in `mirel` headless on
# the iPad profile: ms per frame with physics, scripts and rendering apart and the draw count,
# beside raw GL filling the same 2048 x 1536 pixels once on the same headless device.
# The run's data folder is the benchmark's own (BenchData/PlayFrame): the scene's scripts (the
# game's assemblies and the drive's probe) in Managed/, built here, and the game's built-in
# resources from the shipped Data folder, so that the benchmark tree needs no test build.
find_package(nlohmann_json REQUIRED)
set(bench_playframe_data ${CMAKE_BINARY_DIR}/BenchData/PlayFrame)
file(GLOB bench_playframe_scripts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Tests/Game/TweenScripts/*.cs)
set(bench_playframe_references ${MIREL_ENGINE_ASSEMBLY} ${MIREL_GAME_ASSEMBLY} ${MIREL_PLUGIN_KIT_ASSEMBLY}
    ${MIREL_PLUGINS_ASSEMBLY} ${MIREL_LITJSON_ASSEMBLY})
mirel_add_managed_assembly(managed_bench_playframe_scripts
  OUTPUT ${bench_playframe_data}/Managed/MirelTweenSceneScripts.dll
  SOURCES ${bench_playframe_scripts}
  REFERENCES ${bench_playframe_references}
  DEPENDS managed_mirelengine managed_game managed_plugin_kit managed_plugins managed_litjson)
set(bench_playframe_copies)
foreach(assembly ${bench_playframe_references})
  get_filename_component(assembly_name ${assembly} NAME)
  list(APPEND bench_playframe_copies ${bench_playframe_data}/Managed/${assembly_name})
endforeach()
add_custom_command(
  OUTPUT ${bench_playframe_copies}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${bench_playframe_data}/Managed
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${bench_playframe_references} ${bench_playframe_data}/Managed
  DEPENDS ${bench_playframe_references} managed_mirelengine managed_game managed_plugin_kit managed_plugins managed_litjson)
add_custom_target(managed_bench_playframe_copy ALL DEPENDS ${bench_playframe_copies})

mirel_add_benchmark(bench_playframe
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PlayFrameBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_eagl nlohmann_json::nlohmann_json)
target_compile_definitions(bench_playframe PRIVATE MIREL_EXECUTABLE="$<TARGET_FILE:mirel>"
                                                   MIREL_BENCH_DATA="${bench_playframe_data}"
                                                   MIREL_SHIPPED_DATA="${CMAKE_BINARY_DIR}/Data"
                                                   MIREL_DATA_BUILDER="$<TARGET_FILE:DataBuilder>"
                                                   MIREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
# The shipped Data folder (the data target) holds the built-in resources the scene names.
add_dependencies(bench_playframe mirel DataBuilder data managed_bench_playframe_scripts managed_bench_playframe_copy)
