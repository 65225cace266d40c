# A frame of screen-space GUI elements (500 textures, 100 texts) through a camera's GUI layer on
# the OpenGL ES 2.0 device, beside Dear ImGui building and drawing the same quads and texts, on
# one headless llvmpipe context.
find_package(PkgConfig REQUIRED)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
mirel_add_benchmark(bench_guielements
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/GUIElementsBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_imgui mirel_registration mirel_eagl PkgConfig::IMGUI)
target_compile_definitions(bench_guielements PRIVATE MIREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
