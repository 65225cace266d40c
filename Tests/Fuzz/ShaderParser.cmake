# Shader-language sources: the text of shader assets, which may come from downloaded bundles.
mirel_add_fuzz_target(shaderparser
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ShaderParserFuzz.cpp
  LIBS mirel_shaders
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/shaderparser
  DICT ${CMAKE_CURRENT_SOURCE_DIR}/dict/shaderparser.dict)
