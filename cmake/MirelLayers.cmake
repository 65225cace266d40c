# The layer rules, checked by two CTest tests (label fast):
#   layers.includes    what each part of the tree may include (Tools/LayerCheck/CheckIncludes.cmake)
#   layers.link_graph  how our libraries may link (Tools/LayerCheck/CheckLinkGraph.cmake), read from
#                      the graph that mirel_write_link_graph() writes at configure time.

# Every target defined in `dir` and below it.
function(mirel_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(child ${children})
    mirel_collect_targets(${child} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Writes, for each of our libraries (mirel_*), its kind, its folder and the mirel_* targets it
# links directly, as a script of set() lines the check reads.
function(mirel_write_link_graph file)
  mirel_collect_targets(${CMAKE_SOURCE_DIR} targets)
  set(lines "")
  set(libraries "")
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT target MATCHES "^mirel_" OR NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|INTERFACE_LIBRARY|SHARED_LIBRARY)$")
      continue()
    endif()
    get_target_property(folder ${target} SOURCE_DIR)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${folder})
    set(links "")
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(entries ${target} ${property})
      if(NOT entries)
        continue()
      endif()
      foreach(entry ${entries})
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" entry "${entry}")
        if(entry MATCHES "^mirel_" AND TARGET ${entry})
          list(APPEND links ${entry})
        endif()
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES links)
    list(APPEND libraries ${target})
    string(APPEND lines "set(MIREL_FOLDER_${target} \"${folder}\")\nset(MIREL_LINKS_${target} \"${links}\")\n")
  endforeach()
  file(WRITE ${file} "set(MIREL_LIBRARIES \"${libraries}\")\n${lines}")
endfunction()

function(mirel_add_layer_checks)
  set(graph ${CMAKE_BINARY_DIR}/mirel-link-graph.cmake)
  mirel_write_link_graph(${graph})
  add_test(NAME layers.includes
           COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                   -P ${CMAKE_SOURCE_DIR}/Tools/LayerCheck/CheckIncludes.cmake)
  add_test(NAME layers.link_graph
           COMMAND ${CMAKE_COMMAND} -DGRAPH=${graph} -P ${CMAKE_SOURCE_DIR}/Tools/LayerCheck/CheckLinkGraph.cmake)
  set_tests_properties(layers.includes layers.link_graph PROPERTIES LABELS fast TIMEOUT 120)
endfunction()
