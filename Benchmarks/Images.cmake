find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
mirel_add_benchmark(bench_images
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ImagesBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_textures PNG::PNG JPEG::JPEG)
