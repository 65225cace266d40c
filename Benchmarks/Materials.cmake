# Property lookups of the ordered-map property sheet against hash and flat maps, and a pass
# applied per draw (same state and alternating state) against the same GL calls sent directly.
mirel_add_benchmark(bench_materials
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MaterialsBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_materials mirel_registration mirel_eagl mirel_textures)
