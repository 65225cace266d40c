# Forms and URL escaping: the body of a 100-field form, and the escaper over 1 MB of text beside
# the managed runtime's own escaper on the same text (MB/s and managed bytes per pass).
set(webforms_bench_managed ${CMAKE_BINARY_DIR}/BenchData/WebForms/Managed)
mirel_add_managed_assembly(managed_webforms_bench
  OUTPUT ${webforms_bench_managed}/MirelWebFormsBench.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Managed/WebFormsBench.cs
  REFERENCES ${MIREL_ENGINE_ASSEMBLY}
  DEPENDS managed_mirelengine)
add_custom_command(
  OUTPUT ${webforms_bench_managed}/MirelEngine.dll
  COMMAND ${CMAKE_COMMAND} -E make_directory ${webforms_bench_managed}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_ENGINE_ASSEMBLY} ${webforms_bench_managed}/MirelEngine.dll
  DEPENDS ${MIREL_ENGINE_ASSEMBLY} managed_mirelengine)
add_custom_target(managed_webforms_bench_copy ALL DEPENDS ${webforms_bench_managed}/MirelEngine.dll)

mirel_add_benchmark(bench_webforms
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/WebFormsBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_exportgenerated mirel_scripting mirel_engine_aot mirel_registration)
target_compile_definitions(bench_webforms PRIVATE MIREL_WEBFORMS_BENCH_DATA_DIR="${CMAKE_BINARY_DIR}/BenchData/WebForms")
add_dependencies(bench_webforms managed_webforms_bench managed_webforms_bench_copy)
