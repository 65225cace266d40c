# Sound data of clips (WAV/AIFF, Ogg Vorbis, MPEG) come from data files and downloaded packs.
mirel_add_fuzz_target(audiodecoders
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/AudioDecodersFuzz.cpp
  LIBS mirel_audiokit
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/audiodecoders
  DICT ${CMAKE_CURRENT_SOURCE_DIR}/dict/audiodecoders.dict)
