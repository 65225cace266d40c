# Texts the plug-ins' native halves and the services send (reward items, aliases, cookies): both
# JSON modules of the bindings' assembly, in the managed runtime, over copies of this build's
# engine and plug-in assemblies.
set(jsonmodules_fuzz_data ${CMAKE_BINARY_DIR}/FuzzData/JsonModules)
add_custom_command(
  OUTPUT ${jsonmodules_fuzz_data}/Managed/MirelEngine.dll ${jsonmodules_fuzz_data}/Managed/MirelPlugins.dll
  COMMAND ${CMAKE_COMMAND} -E make_directory ${jsonmodules_fuzz_data}/Managed
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_ENGINE_ASSEMBLY} ${jsonmodules_fuzz_data}/Managed/MirelEngine.dll
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_PLUGIN_KIT_ASSEMBLY} ${jsonmodules_fuzz_data}/Managed/K74RestKit.dll
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_PLUGINS_ASSEMBLY} ${jsonmodules_fuzz_data}/Managed/MirelPlugins.dll
  DEPENDS ${MIREL_ENGINE_ASSEMBLY} ${MIREL_PLUGIN_KIT_ASSEMBLY} ${MIREL_PLUGINS_ASSEMBLY} managed_mirelengine managed_plugins
  COMMENT "Copying the engine and plug-in assemblies for the JSON fuzz target")
add_custom_target(jsonmodules_fuzz_assemblies ALL
                  DEPENDS ${jsonmodules_fuzz_data}/Managed/MirelEngine.dll ${jsonmodules_fuzz_data}/Managed/MirelPlugins.dll)
mirel_add_fuzz_target(jsonmodules
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/JsonModulesFuzz.cpp
  LIBS mirel_exportgenerated mirel_scripting mirel_registration
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/jsonmodules)
target_compile_definitions(fuzz_jsonmodules PRIVATE MIREL_JSONMODULES_FUZZ_DATA_DIR="${jsonmodules_fuzz_data}")
add_dependencies(fuzz_jsonmodules jsonmodules_fuzz_assemblies)
