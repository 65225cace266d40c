# Level texts come from the player's store and the online service: the game's XML reader, in the
# managed runtime, over copies of the engine and game assemblies of this build. The runtime's JIT
# code carries no coverage, so the dictionary of the format's names leads the mutations.
set(levelxml_fuzz_data ${CMAKE_BINARY_DIR}/FuzzData/LevelXml)
add_custom_command(
  OUTPUT ${levelxml_fuzz_data}/Managed/MirelEngine.dll ${levelxml_fuzz_data}/Managed/MirelGame.dll
  COMMAND ${CMAKE_COMMAND} -E make_directory ${levelxml_fuzz_data}/Managed
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_ENGINE_ASSEMBLY} ${levelxml_fuzz_data}/Managed/MirelEngine.dll
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_GAME_ASSEMBLY} ${levelxml_fuzz_data}/Managed/MirelGame.dll
  DEPENDS ${MIREL_ENGINE_ASSEMBLY} ${MIREL_GAME_ASSEMBLY} managed_mirelengine managed_game
  COMMENT "Copying the engine and game assemblies for the level text fuzz target")
add_custom_target(levelxml_fuzz_assemblies ALL
                  DEPENDS ${levelxml_fuzz_data}/Managed/MirelEngine.dll ${levelxml_fuzz_data}/Managed/MirelGame.dll)
mirel_add_fuzz_target(levelxml
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/LevelXmlFuzz.cpp
  LIBS mirel_exportgenerated mirel_scripting mirel_registration
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/levelxml
  DICT ${CMAKE_CURRENT_SOURCE_DIR}/dict/levelxml.dict)
target_compile_definitions(fuzz_levelxml PRIVATE MIREL_LEVELXML_FUZZ_DATA_DIR="${levelxml_fuzz_data}")
add_dependencies(fuzz_levelxml levelxml_fuzz_assemblies)
