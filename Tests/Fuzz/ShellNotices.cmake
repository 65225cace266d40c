# What reaches the shell from outside as text: the notifications the alerts plug-in forwards (JSON
# with a device token in hex) and the statistics section of the settings file.
find_package(nlohmann_json REQUIRED)
mirel_add_fuzz_target(forwardednotification
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ForwardedNotificationFuzz.cpp
  LIBS mirel_shell nlohmann_json::nlohmann_json
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/forwardednotification
  DICT ${CMAKE_CURRENT_SOURCE_DIR}/dict/remotenotification.dict)
mirel_add_fuzz_target(statisticssettings
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/StatisticsSettingsFuzz.cpp
  LIBS mirel_shell nlohmann_json::nlohmann_json
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/statisticssettings)
