# Managed build: C# sources compiled by mcs into one assembly per image, and the static AOT
# image of a shipped assembly, assembled and linked into the executables that host the runtime.

find_program(MIREL_MCS mcs REQUIRED)
find_program(MIREL_MONO mono REQUIRED)
find_program(MIREL_AS as REQUIRED)

# mirel_add_managed_assembly(<target> OUTPUT <dll path> SOURCES <cs files...>
#                            [REFERENCES <dll paths or framework names...>] [DEPENDS <targets...>])
function(mirel_add_managed_assembly target)
  cmake_parse_arguments(ARG "" "OUTPUT" "SOURCES;REFERENCES;DEPENDS" ${ARGN})
  get_filename_component(out_dir ${ARG_OUTPUT} DIRECTORY)
  set(refs)
  set(ref_files)
  foreach(ref ${ARG_REFERENCES})
    list(APPEND refs -r:${ref})
    if(IS_ABSOLUTE ${ref})
      list(APPEND ref_files ${ref})
    endif()
  endforeach()
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${MIREL_MCS} -nologo -warnaserror+ -target:library -debug -optimize+
            -out:${ARG_OUTPUT} ${refs} ${ARG_SOURCES}
    DEPENDS ${ARG_SOURCES} ${ref_files} ${ARG_DEPENDS}
    COMMENT "Compiling managed assembly ${ARG_OUTPUT}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${ARG_OUTPUT})
endfunction()

# mirel_add_static_aot(<library target> ASSEMBLY <dll path> NAME <assembly name> DEPENDS <target>)
# A static library holding the assembly's ahead-of-time image; the executable that links it
# registers the image (mono_aot_module_<name>_info) before it starts the runtime.
function(mirel_add_static_aot target)
  cmake_parse_arguments(ARG "" "ASSEMBLY;NAME;DEPENDS" "" ${ARGN})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/aot)
  set(asm ${dir}/${ARG_NAME}.s)
  set(obj ${dir}/${ARG_NAME}.o)
  add_custom_command(
    OUTPUT ${obj}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${MIREL_MONO} --aot=static,asmonly,outfile=${asm} ${ARG_ASSEMBLY}
    COMMAND ${MIREL_AS} ${asm} -o ${obj}
    DEPENDS ${ARG_ASSEMBLY} ${ARG_DEPENDS}
    COMMENT "Static AOT image of ${ARG_NAME}"
    VERBATIM)
  add_library(${target} STATIC ${obj})
  set_source_files_properties(${obj} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  set_target_properties(${target} PROPERTIES LINKER_LANGUAGE C)
endfunction()

# MIREL_NUNIT_FRAMEWORK: the NUnit framework assembly that managed test classes compile against,
# taken from NUnit's pkg-config module (libnunit-cil-dev) so that no version is written here;
# the runtime finds the same assembly in its global assembly cache.
function(mirel_find_nunit_framework)
  if(MIREL_NUNIT_FRAMEWORK AND EXISTS "${MIREL_NUNIT_FRAMEWORK}")
    return()
  endif()
  find_package(PkgConfig REQUIRED)
  execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --libs nunit
                  OUTPUT_VARIABLE nunit_libs ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX MATCH "-r:([^ ]*/nunit\\.framework\\.dll)" nunit_match "${nunit_libs}")
  set(framework "${CMAKE_MATCH_1}")
  if(NOT framework OR NOT EXISTS "${framework}")
    message(FATAL_ERROR "NUnit's framework assembly was not found through 'pkg-config --libs nunit' "
                        "(got '${nunit_libs}'); install libnunit-cil-dev (make deps).")
  endif()
  set(MIREL_NUNIT_FRAMEWORK "${framework}" CACHE FILEPATH "NUnit framework assembly" FORCE)
endfunction()
