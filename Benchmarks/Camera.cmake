# One camera's frame through the engine (cull, queues, lights, pass sort; then with a quad per
# visible renderer) on the headless ES 2.0 device, against a hand-written GLM loop doing the same
# kinds of work and raw GL issuing the same quads. 100-5,000 renderers, 1-8 point lights.
find_package(glm REQUIRED)
mirel_add_benchmark(bench_camera
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/CameraBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_camera mirel_registration mirel_gfxdevice mirel_eagl glm::glm)
