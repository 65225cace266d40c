# Script fields and the liveness walk: the field walker writing a script's state against copying
# the same fields with the runtime's reflection calls, and the liveness walk over a graph of
# objects against the runtime's own heap walk.
set(bench_fields_dir ${CMAKE_BINARY_DIR}/BenchFieldsData/Managed)
mirel_add_managed_assembly(managed_bench_script_fields
  OUTPUT ${bench_fields_dir}/MirelBenchScriptFields.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Managed/ScriptFieldShapes.cs
  REFERENCES ${MIREL_ENGINE_ASSEMBLY}
  DEPENDS managed_mirelengine)
add_custom_command(
  OUTPUT ${bench_fields_dir}/MirelEngine.dll
  COMMAND ${CMAKE_COMMAND} -E make_directory ${bench_fields_dir}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_ENGINE_ASSEMBLY} ${bench_fields_dir}/MirelEngine.dll
  DEPENDS ${MIREL_ENGINE_ASSEMBLY} managed_mirelengine)
add_custom_target(managed_bench_fields_engine_copy ALL DEPENDS ${bench_fields_dir}/MirelEngine.dll)

mirel_add_benchmark(bench_script_fields
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ScriptFieldsBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_exportgenerated mirel_scripting mirel_engine_aot)
target_compile_definitions(bench_script_fields PRIVATE MIREL_BENCH_DATA_DIR="${CMAKE_BINARY_DIR}/BenchFieldsData")
add_dependencies(bench_script_fields managed_bench_script_fields managed_bench_fields_engine_copy)
