# Font file bytes (bundles, the system folder) through the dynamic font's face loading and one glyph
# render; seeded with the fixture fonts.
mirel_add_fuzz_target(fontbytes
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/FontBytesFuzz.cpp
  LIBS mirel_text mirel_registration
  CORPUS ${CMAKE_SOURCE_DIR}/Tests/Fixtures/Fonts
  DICT ${CMAKE_CURRENT_SOURCE_DIR}/dict/fontbytes.dict)
