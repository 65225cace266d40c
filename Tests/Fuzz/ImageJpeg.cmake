mirel_add_fuzz_target(imagejpeg
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ImageJpegFuzz.cpp
  LIBS mirel_textures
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/imagejpeg)
