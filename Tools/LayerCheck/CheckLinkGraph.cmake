# cmake -DGRAPH=<build>/mirel-link-graph.cmake -P CheckLinkGraph.cmake
# Fails, naming what is wrong, when our libraries' links break a layer rule:
#   - no two libraries reach each other through their links (no cycle of any length);
#   - only executables and test hosts link the class list (mirel_registration);
#   - a platform layer (a library under Platform/) links no engine library but the foundation
#     (mirel_utilities);
#   - a library that stands below another reaches it through no chain of links (the table
#     below: mesh data and the physics module stay below rendering, audio's curves do not bring
#     the animation system).
# The graph holds each mirel_* library's direct links to other mirel_* targets.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/LayerCheckReport.cmake)
if(NOT GRAPH OR NOT EXISTS "${GRAPH}")
  message(FATAL_ERROR "CheckLinkGraph: no link graph at '${GRAPH}' (it is written when the build is configured)")
endif()
include(${GRAPH})
list(LENGTH MIREL_LIBRARIES library_count)
if(library_count EQUAL 0)
  message(FATAL_ERROR "CheckLinkGraph: the graph names no libraries")
endif()

# <library>:<what it must not reach>,...: why
set(below_rules
  "mirel_meshdata:mirel_filters,mirel_camera,mirel_gfxdevice,mirel_eagl: mesh data stands below rendering"
  "mirel_physics:mirel_filters,mirel_camera,mirel_gfxdevice,mirel_eagl: mesh colliders need mesh data, not the GL device"
  "mirel_curves:mirel_animation: the curve template stands below the animation system"
  "mirel_audio:mirel_animation,mirel_filters,mirel_camera,mirel_gfxdevice: audio's rolloff needs curves, not animation or rendering")

set(violations "")
# A rule whose library is gone (renamed, merged) would hold for nothing: it is named instead.
foreach(rule ${below_rules})
  string(REGEX MATCH "^[^:]+" ruled "${rule}")
  if(NOT ruled IN_LIST MIREL_LIBRARIES)
    list(APPEND violations "the rule for ${ruled} names no library of the graph")
  endif()
endforeach()
foreach(library ${MIREL_LIBRARIES})
  set(links ${MIREL_LINKS_${library}})
  if("mirel_registration" IN_LIST links)
    list(APPEND violations "${library} links mirel_registration: only executables and test hosts link the class list")
  endif()
  if(MIREL_FOLDER_${library} MATCHES "^Platform/")
    foreach(link ${links})
      if(NOT link STREQUAL "mirel_utilities" AND NOT MIREL_FOLDER_${link} MATCHES "^Platform/")
        list(APPEND violations "${library} (a platform layer) links ${link}: a layer stands on the foundation only")
      endif()
    endforeach()
  endif()
endforeach()

# A cycle: some library reaches itself. Breadth-first from each library, remembering how every
# library was first reached, so the cycle can be written out.
set(cycles "")
foreach(start ${MIREL_LIBRARIES})
  set(queue ${MIREL_LINKS_${start}})
  set(seen ${queue})
  foreach(node ${queue})
    set(came_from_${node} ${start})
  endforeach()
  set(found FALSE)
  while(queue AND NOT found)
    list(POP_FRONT queue node)
    if(node STREQUAL start)
      set(found TRUE)
      break()
    endif()
    foreach(next ${MIREL_LINKS_${node}})
      if(NOT next IN_LIST seen)
        list(APPEND seen ${next})
        list(APPEND queue ${next})
        set(came_from_${next} ${node})
      endif()
    endforeach()
  endwhile()
  foreach(rule ${below_rules})
    if(NOT rule MATCHES "^([^:]+):([^:]+): (.*)$" OR NOT CMAKE_MATCH_1 STREQUAL start)
      continue()
    endif()
    set(reason "${CMAKE_MATCH_3}")
    string(REPLACE "," ";" above "${CMAKE_MATCH_2}")
    foreach(higher ${above})
      if(higher IN_LIST seen)
        # The chain of links, walked back from the library reached.
        set(chain ${higher})
        set(node ${came_from_${higher}})
        while(NOT node STREQUAL start)
          list(PREPEND chain ${node})
          set(node ${came_from_${node}})
        endwhile()
        list(PREPEND chain ${start})
        string(REPLACE ";" " -> " text "${chain}")
        list(APPEND violations "${start} reaches ${higher} (${text}): ${reason}")
      endif()
    endforeach()
  endforeach()
  if(found)
    # Walk back from the start to itself.
    set(path ${start})
    set(node ${came_from_${start}})
    while(NOT node STREQUAL start)
      list(PREPEND path ${node})
      set(node ${came_from_${node}})
    endwhile()
    list(PREPEND path ${start})
    string(REPLACE ";" " -> " text "${path}")
    # Each cycle is found once from each of its members: keep the one that starts at the
    # alphabetically first member.
    list(SORT path)
    list(GET path 0 first)
    if(first STREQUAL start)
      list(APPEND cycles "a cycle of links: ${text}")
    endif()
  endif()
  foreach(node ${seen})
    unset(came_from_${node})
  endforeach()
endforeach()
list(APPEND violations ${cycles})

layer_check_report(CheckLinkGraph "${library_count} libraries link one way" ${violations})
