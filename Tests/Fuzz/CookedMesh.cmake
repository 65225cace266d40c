# Cooked mesh streams read by the physics kit: counts and indices come from the data.
mirel_add_fuzz_target(cookedmesh
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/CookedMeshFuzzer.cpp
  LIBS mirel_physicskit
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/cookedmesh)
