# The web container's header and body (directory, LZMA or stored data): downloaded, untrusted.
mirel_add_fuzz_target(webcontainer
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/WebContainerFuzz.cpp
  LIBS mirel_utilities
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/webcontainer)
