# A GUILayout frame of 200 buttons and 50 labels in nested groups (the layout pass and one input
# event reading the placed rects, nothing drawn), in microseconds and managed bytes per frame,
# beside Dear ImGui laying out the same widgets in groups.
find_package(PkgConfig REQUIRED)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
set(bench_layout_managed_dir ${CMAKE_BINARY_DIR}/BenchData/GUILayout/Managed)
mirel_add_managed_assembly(managed_bench_layout_scripts
  OUTPUT ${bench_layout_managed_dir}/MirelBenchLayoutScripts.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Managed/GUILayoutBench.cs
  REFERENCES ${MIREL_ENGINE_ASSEMBLY}
  DEPENDS managed_mirelengine)
add_custom_command(
  OUTPUT ${bench_layout_managed_dir}/MirelEngine.dll
  COMMAND ${CMAKE_COMMAND} -E make_directory ${bench_layout_managed_dir}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_ENGINE_ASSEMBLY} ${bench_layout_managed_dir}/MirelEngine.dll
  DEPENDS ${MIREL_ENGINE_ASSEMBLY} managed_mirelengine)
add_custom_target(managed_bench_layout_engine_copy ALL DEPENDS ${bench_layout_managed_dir}/MirelEngine.dll)

mirel_add_benchmark(bench_gui_layout
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/GUILayoutBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_imgui mirel_exportgenerated mirel_player mirel_scripting mirel_engine_aot mirel_registration PkgConfig::IMGUI)
target_compile_definitions(bench_gui_layout PRIVATE MIREL_BENCH_DATA_DIR="${CMAKE_BINARY_DIR}/BenchData/GUILayout")
add_dependencies(bench_gui_layout managed_bench_layout_scripts managed_bench_layout_engine_copy)
