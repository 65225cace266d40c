# The news record comes from the news server: the panel's record split, id read and line wrap, in
# the managed runtime, over copies of the engine and game assemblies of this build.
set(newsrecord_fuzz_data ${CMAKE_BINARY_DIR}/FuzzData/NewsRecord)
add_custom_command(
  OUTPUT ${newsrecord_fuzz_data}/Managed/MirelEngine.dll ${newsrecord_fuzz_data}/Managed/MirelGame.dll
  COMMAND ${CMAKE_COMMAND} -E make_directory ${newsrecord_fuzz_data}/Managed
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_ENGINE_ASSEMBLY} ${newsrecord_fuzz_data}/Managed/MirelEngine.dll
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_GAME_ASSEMBLY} ${newsrecord_fuzz_data}/Managed/MirelGame.dll
  DEPENDS ${MIREL_ENGINE_ASSEMBLY} ${MIREL_GAME_ASSEMBLY} managed_mirelengine managed_game
  COMMENT "Copying the engine and game assemblies for the news record fuzz target")
add_custom_target(newsrecord_fuzz_assemblies ALL
                  DEPENDS ${newsrecord_fuzz_data}/Managed/MirelEngine.dll ${newsrecord_fuzz_data}/Managed/MirelGame.dll)
mirel_add_fuzz_target(newsrecord
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/NewsRecordFuzz.cpp
  LIBS mirel_exportgenerated mirel_scripting mirel_registration
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/newsrecord)
target_compile_definitions(fuzz_newsrecord PRIVATE MIREL_NEWSRECORD_FUZZ_DATA_DIR="${newsrecord_fuzz_data}")
add_dependencies(fuzz_newsrecord newsrecord_fuzz_assemblies)
