# The Motivar runtime's transform math, skeleton walks and pose blend against Eigen, and its name
# hashing against zlib's crc32.
find_package(Eigen3 REQUIRED)
find_package(ZLIB REQUIRED)
mirel_add_benchmark(bench_motivar
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MotivarBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_motivar Eigen3::Eigen ZLIB::ZLIB)
