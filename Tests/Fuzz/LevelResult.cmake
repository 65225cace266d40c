# The levels' best results come from the preferences file, which the player can edit: their reader,
# in the managed runtime, over copies of the engine and game assemblies of this build.
set(levelresult_fuzz_data ${CMAKE_BINARY_DIR}/FuzzData/LevelResult)
add_custom_command(
  OUTPUT ${levelresult_fuzz_data}/Managed/MirelEngine.dll ${levelresult_fuzz_data}/Managed/MirelGame.dll
  COMMAND ${CMAKE_COMMAND} -E make_directory ${levelresult_fuzz_data}/Managed
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_ENGINE_ASSEMBLY} ${levelresult_fuzz_data}/Managed/MirelEngine.dll
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_GAME_ASSEMBLY} ${levelresult_fuzz_data}/Managed/MirelGame.dll
  DEPENDS ${MIREL_ENGINE_ASSEMBLY} ${MIREL_GAME_ASSEMBLY} managed_mirelengine managed_game
  COMMENT "Copying the engine and game assemblies for the level result fuzz target")
add_custom_target(levelresult_fuzz_assemblies ALL
                  DEPENDS ${levelresult_fuzz_data}/Managed/MirelEngine.dll ${levelresult_fuzz_data}/Managed/MirelGame.dll)
mirel_add_fuzz_target(levelresult
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/LevelResultFuzz.cpp
  LIBS mirel_exportgenerated mirel_scripting mirel_registration
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/levelresult)
target_compile_definitions(fuzz_levelresult PRIVATE MIREL_LEVELRESULT_FUZZ_DATA_DIR="${levelresult_fuzz_data}")
add_dependencies(fuzz_levelresult levelresult_fuzz_assemblies)
