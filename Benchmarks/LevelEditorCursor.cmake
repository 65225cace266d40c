# The level editor's hover cursor: µs per LevelEditor.UpdateCursor over a 200-piece level (the
# overlay camera's ray at the controls' layer, the handle tests, the main camera's ray), beside a
# bare Bullet rayTest of the main ray over the same boxes; and the save every edit pays: µs and
# managed bytes of the capture and SaveLevelText after one move in a 200-piece level.
set(editor_cursor_bench_managed ${CMAKE_BINARY_DIR}/BenchData/LevelEditorCursor/Managed)
mirel_add_managed_assembly(managed_editor_cursor_bench
  OUTPUT ${editor_cursor_bench_managed}/MirelEditorCursorBench.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Managed/LevelEditorCursorBench.cs ${CMAKE_CURRENT_SOURCE_DIR}/Managed/LevelEditorSaveBench.cs
          ${CMAKE_CURRENT_SOURCE_DIR}/Managed/LevelXmlBench.cs
  REFERENCES ${MIREL_ENGINE_ASSEMBLY} ${MIREL_GAME_ASSEMBLY}
  DEPENDS managed_mirelengine managed_game)
# The game assembly with the assemblies it references: the save reaches the game's plug-in code.
set(editor_cursor_bench_assemblies ${MIREL_ENGINE_ASSEMBLY} ${MIREL_GAME_ASSEMBLY} ${MIREL_PLUGINS_ASSEMBLY}
    ${MIREL_PLUGIN_KIT_ASSEMBLY} ${MIREL_LITJSON_ASSEMBLY})
set(editor_cursor_bench_copies)
foreach(assembly ${editor_cursor_bench_assemblies})
  get_filename_component(assembly_name ${assembly} NAME)
  list(APPEND editor_cursor_bench_copies ${editor_cursor_bench_managed}/${assembly_name})
endforeach()
add_custom_command(
  OUTPUT ${editor_cursor_bench_copies}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${editor_cursor_bench_managed}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${editor_cursor_bench_assemblies} ${editor_cursor_bench_managed}
  DEPENDS ${editor_cursor_bench_assemblies} managed_mirelengine managed_game managed_plugins managed_plugin_kit managed_litjson)
add_custom_target(managed_editor_cursor_bench_copy ALL DEPENDS ${editor_cursor_bench_copies})

find_package(PkgConfig REQUIRED)
pkg_check_modules(BULLET_EDITOR_CURSOR_BENCH REQUIRED bullet)
mirel_add_benchmark(bench_level_editor_cursor
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/LevelEditorCursorBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_exportgenerated mirel_player mirel_scripting mirel_engine_aot mirel_game_aot mirel_physics
       mirel_shell_platform mirel_registration BulletDynamics BulletCollision LinearMath)
target_include_directories(bench_level_editor_cursor SYSTEM PRIVATE ${BULLET_EDITOR_CURSOR_BENCH_INCLUDE_DIRS})
target_compile_definitions(bench_level_editor_cursor PRIVATE
  MIREL_EDITOR_CURSOR_BENCH_DATA_DIR="${CMAKE_BINARY_DIR}/BenchData/LevelEditorCursor")
add_dependencies(bench_level_editor_cursor managed_editor_cursor_bench managed_editor_cursor_bench_copy)
