# Plug-in messages posted from four threads and delivered in one frame's pass, against a plain
# std::mutex and std::vector of std::string triples doing the same hand-over.
mirel_add_benchmark(bench_nativemessages
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/NativeMessagesBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_shell_platform)
