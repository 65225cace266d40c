# Meshes in serialized files: vertex layouts, byte counts, indices, submesh ranges, skins and packed
# vectors all come from the file. Seeded with the data builder's meshes.
mirel_add_fuzz_target(mesh
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MeshFuzz.cpp
  LIBS mirel_registration mirel_filters
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/mesh
  DICT ${CMAKE_CURRENT_SOURCE_DIR}/dict/mesh.dict)
