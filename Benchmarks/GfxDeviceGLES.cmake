# Fixed-function draws on the OpenGL ES 1.1 device (state through its cache) against the same
# draws with every state call sent to the GL, on a headless llvmpipe ES 1.1 context.
mirel_add_benchmark(bench_gfxdevicegles
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/GfxDeviceGLESBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_gfxdevice mirel_eagl mirel_textures)
