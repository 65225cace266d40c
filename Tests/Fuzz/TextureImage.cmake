# Downloaded image bytes into a Texture2D (JPEG, PNG or the placeholder), uploaded to a recording
# device without GL.
mirel_add_fuzz_target(textureimage
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/TextureImageFuzz.cpp
  LIBS mirel_textureassets mirel_registration
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/textureimage)
