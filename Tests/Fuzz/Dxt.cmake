# DXT levels of stored and downloaded textures, decoded in software for devices without S3TC.
mirel_add_fuzz_target(dxt
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/DxtFuzz.cpp
  LIBS mirel_gfxdevice
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/dxt)
