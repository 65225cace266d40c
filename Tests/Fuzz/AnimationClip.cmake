# Animation clips in serialized files: curve, key and constant counts and indices come from the file.
mirel_add_fuzz_target(animationclip
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/AnimationClipFuzz.cpp
  LIBS mirel_registration mirel_animation
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/animationclip)
