# Text layout against shaping with FreeType directly, glyph packing against stb_rect_pack, and the
# text cache's hits as it fills.
find_package(Freetype REQUIRED)
mirel_add_benchmark(bench_text
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/TextBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_text mirel_registration Freetype::Freetype)
target_include_directories(bench_text PRIVATE /usr/include/stb)
target_compile_definitions(bench_text PRIVATE MIREL_FONT_FIXTURES="${CMAKE_SOURCE_DIR}/Tests/Fixtures/Fonts")
