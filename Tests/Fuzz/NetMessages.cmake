# Messages of the network kit come from any sender on the network: the lightweight database's
# requests and table reply, the master server's host lists and the client's other replies.
mirel_add_fuzz_target(netmessages
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/NetMessagesFuzz.cpp
  LIBS mirel_registration mirel_network mirel_netkit
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/netmessages
  DICT ${CMAKE_CURRENT_SOURCE_DIR}/dict/netmessages.dict)
