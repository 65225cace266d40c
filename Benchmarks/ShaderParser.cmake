# Shader-language parse speed over the built-in shader sources, in bytes of source per second.
mirel_add_benchmark(bench_shaderparser
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ShaderParserBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_shaders)
target_compile_definitions(bench_shaderparser PRIVATE MIREL_SOURCE_TREE="${CMAKE_SOURCE_DIR}")
