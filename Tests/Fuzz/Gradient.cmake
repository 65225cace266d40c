# Gradients stored in data files, read by the serialized-file reader: the key counts and times
# come from the file.
mirel_add_fuzz_target(gradient
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/GradientFuzzer.cpp
  LIBS mirel_serialize
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/gradient)
