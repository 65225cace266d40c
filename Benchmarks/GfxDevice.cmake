mirel_add_benchmark(bench_gfxdevice
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/GfxDeviceBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_gfxdevice mirel_eagl mirel_textures)
