# PVRTC levels of stored and downloaded textures, decoded in software for devices without it.
mirel_add_fuzz_target(pvrtc
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PvrtcFuzz.cpp
  LIBS mirel_textures
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/pvrtc)
