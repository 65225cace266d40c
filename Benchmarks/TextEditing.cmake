# The text editor's word and line moves over a 100,000-character text, beside plain C# loops
# walking the same text.
set(bench_text_managed_dir ${CMAKE_BINARY_DIR}/BenchData/TextEditing/Managed)
mirel_add_managed_assembly(managed_bench_text_scripts
  OUTPUT ${bench_text_managed_dir}/MirelBenchTextScripts.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Managed/TextEditorBench.cs
  REFERENCES ${MIREL_ENGINE_ASSEMBLY}
  DEPENDS managed_mirelengine)
add_custom_command(
  OUTPUT ${bench_text_managed_dir}/MirelEngine.dll
  COMMAND ${CMAKE_COMMAND} -E make_directory ${bench_text_managed_dir}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_ENGINE_ASSEMBLY} ${bench_text_managed_dir}/MirelEngine.dll
  DEPENDS ${MIREL_ENGINE_ASSEMBLY} managed_mirelengine)
add_custom_target(managed_bench_text_engine_copy ALL DEPENDS ${bench_text_managed_dir}/MirelEngine.dll)

mirel_add_benchmark(bench_text_editing
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/TextEditingBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_imgui mirel_exportgenerated mirel_player mirel_scripting mirel_engine_aot mirel_registration)
target_compile_definitions(bench_text_editing PRIVATE MIREL_BENCH_DATA_DIR="${CMAKE_BINARY_DIR}/BenchData/TextEditing")
add_dependencies(bench_text_editing managed_bench_text_scripts managed_bench_text_engine_copy)
