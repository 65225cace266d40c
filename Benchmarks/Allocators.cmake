# Labelled allocators against glibc malloc and mimalloc. mimalloc is loaded at run time with
# dlopen(RTLD_LOCAL) and called through mi_malloc/mi_free only: linking its shared library would
# replace malloc for the whole program, and the glibc column would no longer be glibc.
mirel_add_benchmark(bench_allocators
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/AllocatorsBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_utilities ${CMAKE_DL_LIBS})
