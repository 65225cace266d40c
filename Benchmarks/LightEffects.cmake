# Halo fans and flare quads written into a vertex array (vertices per second), against an Eigen loop
# that builds camera-facing ribbon quads of the same points; and the shadow-caster culling of a
# directional light (its caster planes, then every caster box against them) against a GLM loop.
find_package(Eigen3 REQUIRED)
find_package(glm REQUIRED)
mirel_add_benchmark(bench_light_effects
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/LightEffectsBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_camera mirel_registration Eigen3::Eigen glm::glm)
