# Replies of the online level service come from the network: the game's reply parsers, in the
# managed runtime, over copies of the engine and game assemblies of this build, with the reply
# fixtures of the parser's tests as the seed corpus and the service's tag names as dictionary.
set(serverreplies_fuzz_data ${CMAKE_BINARY_DIR}/FuzzData/ServerReplies)
add_custom_command(
  OUTPUT ${serverreplies_fuzz_data}/Managed/MirelEngine.dll ${serverreplies_fuzz_data}/Managed/MirelGame.dll
  COMMAND ${CMAKE_COMMAND} -E make_directory ${serverreplies_fuzz_data}/Managed
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_ENGINE_ASSEMBLY} ${serverreplies_fuzz_data}/Managed/MirelEngine.dll
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_GAME_ASSEMBLY} ${serverreplies_fuzz_data}/Managed/MirelGame.dll
  DEPENDS ${MIREL_ENGINE_ASSEMBLY} ${MIREL_GAME_ASSEMBLY} managed_mirelengine managed_game
  COMMENT "Copying the engine and game assemblies for the server reply fuzz target")
add_custom_target(serverreplies_fuzz_assemblies ALL
                  DEPENDS ${serverreplies_fuzz_data}/Managed/MirelEngine.dll ${serverreplies_fuzz_data}/Managed/MirelGame.dll)
mirel_add_fuzz_target(serverreplies
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ServerRepliesFuzz.cpp
  LIBS mirel_exportgenerated mirel_scripting mirel_registration
  CORPUS ${CMAKE_SOURCE_DIR}/Tests/Fixtures/Replies
  DICT ${CMAKE_CURRENT_SOURCE_DIR}/dict/serverreplies.dict)
target_compile_definitions(fuzz_serverreplies PRIVATE MIREL_SERVERREPLIES_FUZZ_DATA_DIR="${serverreplies_fuzz_data}")
add_dependencies(fuzz_serverreplies serverreplies_fuzz_assemblies)
