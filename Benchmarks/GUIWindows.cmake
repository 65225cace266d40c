# A GUI frame of two windows of 100 controls and a scroll view of 500 labels (the layout pass and
# one input event routed to a window, nothing drawn), in microseconds and managed bytes per frame,
# beside Dear ImGui building the same widgets in two windows and a child region.
find_package(PkgConfig REQUIRED)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
set(bench_windows_managed_dir ${CMAKE_BINARY_DIR}/BenchData/GUIWindows/Managed)
mirel_add_managed_assembly(managed_bench_windows_scripts
  OUTPUT ${bench_windows_managed_dir}/MirelBenchWindowsScripts.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Managed/GUIWindowsBench.cs
  REFERENCES ${MIREL_ENGINE_ASSEMBLY}
  DEPENDS managed_mirelengine)
add_custom_command(
  OUTPUT ${bench_windows_managed_dir}/MirelEngine.dll
  COMMAND ${CMAKE_COMMAND} -E make_directory ${bench_windows_managed_dir}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_ENGINE_ASSEMBLY} ${bench_windows_managed_dir}/MirelEngine.dll
  DEPENDS ${MIREL_ENGINE_ASSEMBLY} managed_mirelengine)
add_custom_target(managed_bench_windows_engine_copy ALL DEPENDS ${bench_windows_managed_dir}/MirelEngine.dll)

mirel_add_benchmark(bench_gui_windows
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/GUIWindowsBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_imgui mirel_exportgenerated mirel_player mirel_scripting mirel_engine_aot mirel_registration PkgConfig::IMGUI)
target_compile_definitions(bench_gui_windows PRIVATE MIREL_BENCH_DATA_DIR="${CMAKE_BINARY_DIR}/BenchData/GUIWindows")
add_dependencies(bench_gui_windows managed_bench_windows_scripts managed_bench_windows_engine_copy)
