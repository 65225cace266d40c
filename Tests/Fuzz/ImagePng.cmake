mirel_add_fuzz_target(imagepng
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ImagePngFuzz.cpp
  LIBS mirel_textures
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/imagepng)
