# Immediate-mode GUI passes: a frame's repaint over 1-100 OnGUI scripts taking twenty control ids
# each, against a C# loop calling the same methods through an interface.
set(bench_gui_managed_dir ${CMAKE_BINARY_DIR}/BenchData/GUI/Managed)
mirel_add_managed_assembly(managed_bench_gui_scripts
  OUTPUT ${bench_gui_managed_dir}/MirelBenchGUIScripts.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Managed/GUIBehaviours.cs
  REFERENCES ${MIREL_ENGINE_ASSEMBLY}
  DEPENDS managed_mirelengine)
add_custom_command(
  OUTPUT ${bench_gui_managed_dir}/MirelEngine.dll
  COMMAND ${CMAKE_COMMAND} -E make_directory ${bench_gui_managed_dir}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_ENGINE_ASSEMBLY} ${bench_gui_managed_dir}/MirelEngine.dll
  DEPENDS ${MIREL_ENGINE_ASSEMBLY} managed_mirelengine)
add_custom_target(managed_bench_gui_engine_copy ALL DEPENDS ${bench_gui_managed_dir}/MirelEngine.dll)

mirel_add_benchmark(bench_gui_passes
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/GUIPassesBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_imgui mirel_exportgenerated mirel_player mirel_scripting mirel_engine_aot mirel_registration)
target_compile_definitions(bench_gui_passes PRIVATE MIREL_BENCH_DATA_DIR="${CMAKE_BINARY_DIR}/BenchData/GUI")
add_dependencies(bench_gui_passes managed_bench_gui_scripts managed_bench_gui_engine_copy)
