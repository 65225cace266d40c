# Remote notifications' payloads come from a push service: JSON of any shape.
find_package(nlohmann_json REQUIRED)
mirel_add_fuzz_target(remotenotification
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/RemoteNotificationFuzz.cpp
  LIBS mirel_shell_platform nlohmann_json::nlohmann_json
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/remotenotification
  DICT ${CMAKE_CURRENT_SOURCE_DIR}/dict/remotenotification.dict)
