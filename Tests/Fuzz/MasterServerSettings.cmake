# The master server's section of the settings file, written by hand outside the program.
mirel_add_fuzz_target(masterserversettings
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MasterServerSettingsFuzz.cpp
  LIBS mirel_network
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/masterserversettings)
