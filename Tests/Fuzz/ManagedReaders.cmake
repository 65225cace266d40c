# Readers of outside data written in C#, each through the managed fuzz host (ManagedReaderFuzz.cpp)
# and its harness class in Tests/Fuzz/Managed, over copies of this build's assemblies.
set(managed_readers_fuzz_data ${CMAKE_BINARY_DIR}/FuzzData/ManagedReaders)
set(managed_readers_harnesses ${managed_readers_fuzz_data}/Managed/MirelFuzzReaders.dll)
file(GLOB managed_readers_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Managed/*.cs)
set(managed_readers_copies)
foreach(assembly ${MIREL_ENGINE_ASSEMBLY} ${MIREL_PLUGIN_KIT_ASSEMBLY} ${MIREL_LITJSON_ASSEMBLY}
                 ${MIREL_PLUGINS_ASSEMBLY} ${MIREL_GAME_ASSEMBLY})
  get_filename_component(assembly_name ${assembly} NAME)
  list(APPEND managed_readers_copies ${managed_readers_fuzz_data}/Managed/${assembly_name})
  add_custom_command(
    OUTPUT ${managed_readers_fuzz_data}/Managed/${assembly_name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${managed_readers_fuzz_data}/Managed
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${assembly} ${managed_readers_fuzz_data}/Managed/${assembly_name}
    DEPENDS ${assembly} managed_mirelengine managed_plugin_kit managed_litjson managed_plugins managed_game
    COMMENT "Copying ${assembly_name} for the managed reader fuzz targets")
endforeach()
mirel_add_managed_assembly(managed_fuzz_readers
  OUTPUT ${managed_readers_harnesses}
  SOURCES ${managed_readers_sources}
  REFERENCES ${MIREL_ENGINE_ASSEMBLY} ${MIREL_PLUGIN_KIT_ASSEMBLY} ${MIREL_LITJSON_ASSEMBLY} ${MIREL_PLUGINS_ASSEMBLY}
             ${MIREL_GAME_ASSEMBLY} System.Xml
  DEPENDS managed_mirelengine managed_plugin_kit managed_litjson managed_plugins managed_game)
add_custom_target(managed_readers_fuzz_assemblies ALL DEPENDS ${managed_readers_copies} ${managed_readers_harnesses})
add_dependencies(managed_readers_fuzz_assemblies managed_fuzz_readers)

# name, harness class, dictionary (or none)
set(managed_readers
  "litjson|LitJsonReader|litjson"
  "servicesettings|ServiceSettingsReader|servicesettings"
  "gamecenterrecords|GameCenterRecordsReader|gamecenterrecords"
  "packlist|PackListReader|packlist"
  "levelstore|LevelStoreReader|levelstore"
  "responseheaders|ResponseHeadersReader|none")
foreach(entry ${managed_readers})
  string(REPLACE "|" ";" fields ${entry})
  list(GET fields 0 name)
  list(GET fields 1 harness)
  list(GET fields 2 dict)
  set(dict_argument)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/dict/${dict}.dict)
    set(dict_argument DICT ${CMAKE_CURRENT_SOURCE_DIR}/dict/${dict}.dict)
  endif()
  mirel_add_fuzz_target(${name}
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ManagedReaderFuzz.cpp
    LIBS mirel_exportgenerated mirel_scripting mirel_registration
    CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name}
    ${dict_argument})
  target_compile_definitions(fuzz_${name} PRIVATE MIREL_MANAGED_FUZZ_DATA_DIR="${managed_readers_fuzz_data}"
                                                  MIREL_MANAGED_FUZZ_READER="${harness}")
  add_dependencies(fuzz_${name} managed_readers_fuzz_assemblies)
endforeach()
