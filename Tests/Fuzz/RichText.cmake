# Rich-text markup in displayed texts (scripts, level data and downloaded replies reach it).
mirel_add_fuzz_target(richtext
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/RichTextFuzz.cpp
  LIBS mirel_text
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/richtext)
