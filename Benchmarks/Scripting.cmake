# Script dispatch: Update calls of C# behaviours against native virtual calls, and coroutine
# resumption against stepping the enumerators with plain runtime invokes.
set(bench_managed_dir ${CMAKE_BINARY_DIR}/BenchData/Managed)
mirel_add_managed_assembly(managed_bench_scripts
  OUTPUT ${bench_managed_dir}/MirelBenchScripts.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Managed/UpdateBehaviours.cs
  REFERENCES ${MIREL_ENGINE_ASSEMBLY}
  DEPENDS managed_mirelengine)
add_custom_command(
  OUTPUT ${bench_managed_dir}/MirelEngine.dll
  COMMAND ${CMAKE_COMMAND} -E make_directory ${bench_managed_dir}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_ENGINE_ASSEMBLY} ${bench_managed_dir}/MirelEngine.dll
  DEPENDS ${MIREL_ENGINE_ASSEMBLY} managed_mirelengine)
add_custom_target(managed_bench_engine_copy ALL DEPENDS ${bench_managed_dir}/MirelEngine.dll)

mirel_add_benchmark(bench_scripting
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ScriptingBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_exportgenerated mirel_player mirel_scripting mirel_engine_aot)
target_compile_definitions(bench_scripting PRIVATE MIREL_BENCH_DATA_DIR="${CMAKE_BINARY_DIR}/BenchData")
add_dependencies(bench_scripting managed_bench_scripts managed_bench_engine_copy)
