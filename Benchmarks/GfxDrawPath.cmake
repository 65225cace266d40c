# The ES 2.0 device's draw path against raw GL doing the same draws on a headless llvmpipe
# context: dynamic geometry written into chunks, and a static batch of small meshes.
mirel_add_benchmark(bench_gfxdrawpath
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/GfxDrawPathBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_gfxdevice mirel_eagl mirel_textures)
