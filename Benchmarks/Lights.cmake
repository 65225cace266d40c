# Per-camera light work: culling the lights and ranking them for every visible object (the forward
# block with its harmonics), 100-5,000 objects and 1-8 point lights, against a plain GLM loop that
# only tests spheres against boxes, weighs and sorts.
find_package(glm REQUIRED)
mirel_add_benchmark(bench_lights
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/LightsBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_camera mirel_registration glm::glm)
