# Font file bytes (bundles, the system folder) through the dynamic font's face loading and one glyph
# render; seeded with small subsets (a few glyphs) of the fixture fonts: whole fonts of half a
# megabyte made every input cost more in copying and hashing than in reading.
mirel_add_fuzz_target(fontbytes
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/FontBytesFuzz.cpp
  LIBS mirel_text mirel_registration
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/fontbytes
  DICT ${CMAKE_CURRENT_SOURCE_DIR}/dict/fontbytes.dict)
