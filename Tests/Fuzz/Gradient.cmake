# Gradients stored in data files: the key counts and times come from the file.
mirel_add_fuzz_target(gradient
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/GradientFuzzer.cpp
  LIBS mirel_utilities
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/gradient)
