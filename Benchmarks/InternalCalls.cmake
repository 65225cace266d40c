# Managed-to-native cost per internal call: one million engine internal calls from C# against one
# million plain managed field reads (and a managed twin of a Quaternion call), each timed from
# native code around one managed call.
set(icall_bench_managed_dir ${CMAKE_BINARY_DIR}/BenchData/InternalCalls/Managed)
mirel_add_managed_assembly(managed_icall_bench_scripts
  OUTPUT ${icall_bench_managed_dir}/MirelInternalCallBench.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Managed/InternalCallLoops.cs
  REFERENCES ${MIREL_ENGINE_ASSEMBLY}
  DEPENDS managed_mirelengine)
add_custom_command(
  OUTPUT ${icall_bench_managed_dir}/MirelEngine.dll
  COMMAND ${CMAKE_COMMAND} -E make_directory ${icall_bench_managed_dir}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_ENGINE_ASSEMBLY} ${icall_bench_managed_dir}/MirelEngine.dll
  DEPENDS ${MIREL_ENGINE_ASSEMBLY} managed_mirelengine)
add_custom_target(managed_icall_bench_engine_copy ALL DEPENDS ${icall_bench_managed_dir}/MirelEngine.dll)

mirel_add_benchmark(bench_internalcalls
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/InternalCallsBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_exportgenerated mirel_scripting mirel_engine_aot)
target_compile_definitions(bench_internalcalls PRIVATE MIREL_BENCH_DATA_DIR="${CMAKE_BINARY_DIR}/BenchData/InternalCalls")
add_dependencies(bench_internalcalls managed_icall_bench_scripts managed_icall_bench_engine_copy)
