# The audio kit's mixer against a plain float loop over the same buffers and gains, and its Ogg
# decoding against libvorbisfile called directly.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VORBISFILE_BENCH REQUIRED IMPORTED_TARGET vorbisfile)
mirel_add_benchmark(bench_audiokit
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/AudioKitBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_audiokit PkgConfig::VORBISFILE_BENCH)
