# Procedural packages are outside bytes to the kit: its reader, its linker (push, shuffles,
# constants, selection, link) and a small render of every output.
mirel_add_fuzz_target(proceduralpackage
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ProceduralPackageFuzz.cpp
  LIBS mirel_proceduralkit
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/proceduralpackage)
