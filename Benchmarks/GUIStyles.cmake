# A repaint of 200 buttons and 50 labels through native styles (background, clip mask and text)
# on the OpenGL ES 2.0 device, beside Dear ImGui drawing the same controls, and a text field's
# repaint of 200 characters beside Dear ImGui's InputText, on one headless llvmpipe context.
find_package(PkgConfig REQUIRED)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
mirel_add_benchmark(bench_guistyles
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/GUIStylesBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_imgui mirel_registration mirel_eagl PkgConfig::IMGUI)
target_compile_definitions(bench_guistyles PRIVATE MIREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
