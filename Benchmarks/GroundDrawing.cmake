# Freehand ground drawing: ms per accepted point with 100, 500 and 2,000 points in the stroke, the
# strips' arrays alone and with the mesh collider re-cooking the band, beside raw Bullet building
# a btBvhTriangleMeshShape of the same triangles from scratch and refitting one in place.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BULLET_GROUND_BENCH REQUIRED bullet)
set(ground_bench_managed ${CMAKE_BINARY_DIR}/BenchData/GroundDrawing/Managed)
mirel_add_managed_assembly(managed_ground_drawing_bench
  OUTPUT ${ground_bench_managed}/MirelGroundDrawingBench.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Managed/GroundDrawingBench.cs
  REFERENCES ${MIREL_ENGINE_ASSEMBLY} ${MIREL_GAME_ASSEMBLY}
  DEPENDS managed_mirelengine managed_game)
add_custom_command(
  OUTPUT ${ground_bench_managed}/MirelEngine.dll ${ground_bench_managed}/MirelGame.dll
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ground_bench_managed}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_ENGINE_ASSEMBLY} ${ground_bench_managed}/MirelEngine.dll
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_GAME_ASSEMBLY} ${ground_bench_managed}/MirelGame.dll
  DEPENDS ${MIREL_ENGINE_ASSEMBLY} ${MIREL_GAME_ASSEMBLY} managed_mirelengine managed_game)
add_custom_target(managed_ground_drawing_bench_copy ALL DEPENDS ${ground_bench_managed}/MirelEngine.dll ${ground_bench_managed}/MirelGame.dll)

mirel_add_benchmark(bench_ground_drawing
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/GroundDrawingBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_exportgenerated mirel_player mirel_scripting mirel_engine_aot mirel_game_aot mirel_registration mirel_physics
       BulletCollision LinearMath)
target_include_directories(bench_ground_drawing SYSTEM PRIVATE ${BULLET_GROUND_BENCH_INCLUDE_DIRS})
target_compile_definitions(bench_ground_drawing PRIVATE MIREL_GROUND_BENCH_DATA_DIR="${CMAKE_BINARY_DIR}/BenchData/GroundDrawing")
add_dependencies(bench_ground_drawing managed_ground_drawing_bench managed_ground_drawing_bench_copy)
