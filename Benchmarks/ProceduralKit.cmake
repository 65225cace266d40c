# The procedural kit's value noise beside stb's Perlin noise filling the same image, and the
# generation system's queue hand-over (a mutex-guarded list and a semaphore) beside TBB's bounded
# concurrent queue.
find_package(TBB REQUIRED)
mirel_add_benchmark(bench_proceduralkit
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ProceduralKitBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_proceduralkit TBB::tbb)
target_include_directories(bench_proceduralkit PRIVATE /usr/include/stb)
