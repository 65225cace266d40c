find_package(PkgConfig REQUIRED)
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
mirel_add_benchmark(bench_textures
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/TexturesBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_textureassets mirel_registration PkgConfig::PIXMAN)
target_include_directories(bench_textures PRIVATE /usr/include/stb)
# stb's single-header implementation is third-party code: its warnings are not ours.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/TexturesBenchmark.cpp PROPERTIES COMPILE_OPTIONS "-Wno-missing-field-initializers;-Wno-unused-function")
