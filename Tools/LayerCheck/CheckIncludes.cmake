# cmake -DSOURCE_DIR=<tree> -P CheckIncludes.cmake
# Fails, naming every file and line, when an include breaks a layer rule:
#   - Platform/ includes nothing of Runtime/ but the foundation (Runtime/Utilities);
#   - Runtime/ includes nothing of the shell proper (Classes/), and of the shell's layer only its
#     one header for the engine (Platform/Shell/ShellServices.h);
#   - Platform/EAGL includes of the shell only its one header for that layer
#     (Platform/Shell/ShellNativeWindow.h);
#   - GL and EGL headers, and the GL entry-point table, only in the graphics device
#     (Runtime/GfxDevice) and the EAGL layer (Platform/EAGL).
# Tests and benchmarks may reach everything and are not checked.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/LayerCheckReport.cmake)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckIncludes: SOURCE_DIR is not set")
endif()

set(violations "")
set(checked 0)

# Appends a violation for each include of `file` that matches `pattern` and not `allowed`.
function(check_file file relative pattern allowed rule)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(NOT line MATCHES "#[ \t]*include[ \t]*([\"<][^\">]+[\">])")
      continue()
    endif()
    set(included "${CMAKE_MATCH_1}")
    if(included MATCHES "${pattern}" AND (allowed STREQUAL "" OR NOT included MATCHES "${allowed}"))
      list(APPEND violations "${relative}: includes ${included}: ${rule}")
    endif()
  endforeach()
  set(violations "${violations}" PARENT_SCOPE)
endfunction()

foreach(folder Platform Runtime Classes Libraries Tools)
  file(GLOB_RECURSE files LIST_DIRECTORIES false
       ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.hpp ${SOURCE_DIR}/${folder}/*.c
       ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.mm)
  foreach(file ${files})
    file(RELATIVE_PATH relative ${SOURCE_DIR} ${file})
    math(EXPR checked "${checked} + 1")
    if(relative MATCHES "^Platform/")
      check_file(${file} ${relative} "^\"Runtime/" "^\"Runtime/Utilities/"
                 "a platform layer uses only the foundation of Runtime/")
    endif()
    if(relative MATCHES "^Runtime/")
      check_file(${file} ${relative} "^\"Classes/" ""
                 "the engine does not reach into the shell proper")
      check_file(${file} ${relative} "^\"Platform/Shell/" "^\"Platform/Shell/ShellServices\\.h\"$"
                 "the engine reaches the shell only through Platform/Shell/ShellServices.h")
    endif()
    if(relative MATCHES "^Platform/EAGL/")
      check_file(${file} ${relative} "^\"Platform/Shell/" "^\"Platform/Shell/ShellNativeWindow\\.h\"$"
                 "the EAGL layer sees the shell only through Platform/Shell/ShellNativeWindow.h")
    endif()
    if(NOT relative MATCHES "^(Runtime/GfxDevice|Platform/EAGL)/")
      check_file(${file} ${relative} "^(<(GLES|GLES2|GLES3|EGL)/|\"Platform/EAGL/GLESFunctions\\.h\")" ""
                 "GL is called only by the graphics device and the EAGL layer")
    endif()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "CheckIncludes: no source files under ${SOURCE_DIR}")
endif()
layer_check_report(CheckIncludes "${checked} files follow the layer rules" ${violations})
