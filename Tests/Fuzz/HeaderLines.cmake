# Response headers come from whatever server a request reaches.
mirel_add_fuzz_target(headerlines
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/HeaderLinesFuzz.cpp
  LIBS mirel_web
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/headerlines
  DICT ${CMAKE_CURRENT_SOURCE_DIR}/dict/headerlines.dict)
