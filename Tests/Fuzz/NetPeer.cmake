# Datagrams of any sender reach the kit's peer: handshakes, frames, acknowledgements and
# notifications, on loopback.
mirel_add_fuzz_target(netpeer
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/NetPeerFuzz.cpp
  LIBS mirel_netkit
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/netpeer
  DICT ${CMAKE_CURRENT_SOURCE_DIR}/dict/netpeer.dict)
