# The preferences file: on disk between runs, so outside input to the reader.
mirel_add_fuzz_target(playerprefs
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PlayerPrefsFuzz.cpp
  LIBS mirel_shell_platform
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/playerprefs)
