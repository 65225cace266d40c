# The bindings' JSON modules: decode and encode of 1 KB and 100 KB plug-in-shaped texts with
# JsonTable (what the bindings use), JsonText and the class library's System.Json on the same texts
# (MB/s and the managed heap's growth per call).
set(json_bench_managed ${CMAKE_BINARY_DIR}/BenchData/Json/Managed)
mirel_add_managed_assembly(managed_json_bench
  OUTPUT ${json_bench_managed}/MirelJsonBench.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Managed/JsonBench.cs
  REFERENCES ${MIREL_PLUGINS_ASSEMBLY} ${MIREL_LITJSON_ASSEMBLY} System.Json
  DEPENDS managed_plugins managed_litjson)
add_custom_command(
  OUTPUT ${json_bench_managed}/MirelEngine.dll ${json_bench_managed}/MirelPlugins.dll
  COMMAND ${CMAKE_COMMAND} -E make_directory ${json_bench_managed}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_ENGINE_ASSEMBLY} ${json_bench_managed}/MirelEngine.dll
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_PLUGIN_KIT_ASSEMBLY} ${json_bench_managed}/K74RestKit.dll
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_PLUGINS_ASSEMBLY} ${json_bench_managed}/MirelPlugins.dll
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_LITJSON_ASSEMBLY} ${json_bench_managed}/LitJson.dll
  DEPENDS ${MIREL_ENGINE_ASSEMBLY} ${MIREL_PLUGINS_ASSEMBLY} ${MIREL_LITJSON_ASSEMBLY} managed_mirelengine managed_plugins managed_litjson)
add_custom_target(managed_json_bench_copy ALL DEPENDS ${json_bench_managed}/MirelEngine.dll ${json_bench_managed}/MirelPlugins.dll)

mirel_add_benchmark(bench_json
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/JsonBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_exportgenerated mirel_scripting mirel_engine_aot mirel_registration)
target_compile_definitions(bench_json PRIVATE MIREL_JSON_BENCH_DATA_DIR="${CMAKE_BINARY_DIR}/BenchData/Json")
add_dependencies(bench_json managed_json_bench managed_json_bench_copy)
