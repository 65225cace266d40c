# The service script is a hand-written file every local service half reads its section of.
find_package(nlohmann_json REQUIRED)
mirel_add_fuzz_target(servicescript
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ServiceScriptFuzz.cpp
  LIBS mirel_shell_platform mirel_gamekit mirel_services nlohmann_json::nlohmann_json
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/servicescript
  DICT ${CMAKE_CURRENT_SOURCE_DIR}/dict/servicescript.dict)
target_compile_definitions(fuzz_servicescript PRIVATE MIREL_SERVICE_SCRIPT_FIXTURES="${CMAKE_SOURCE_DIR}/Tests/Fixtures/Services")
