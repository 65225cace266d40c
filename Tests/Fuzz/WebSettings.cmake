# The web section of the player's settings file: written by hand outside the program.
mirel_add_fuzz_target(websettings
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/WebSettingsFuzz.cpp
  LIBS mirel_web
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/websettings)
