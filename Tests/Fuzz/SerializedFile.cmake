# Serialized scene and asset files: header, metadata and every object's data come from the file.
mirel_add_fuzz_target(serializedfile
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SerializedFileFuzz.cpp
  LIBS mirel_serialize mirel_registration
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/serializedfile)
