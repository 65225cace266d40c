# 1-64 3D voices with rolloff through the engine's sources into the step-locked output, with and
# without a managed listener filter, against a plain float loop and against OpenAL Soft rendering
# the same voices with clamped inverse-distance attenuation on its loopback device.
find_package(PkgConfig REQUIRED)
pkg_check_modules(OPENAL_BENCH REQUIRED IMPORTED_TARGET openal)
set(bench_audio3d_dir ${CMAKE_BINARY_DIR}/BenchData/Audio3D/Managed)
mirel_add_managed_assembly(managed_bench_audio3d_scripts
  OUTPUT ${bench_audio3d_dir}/MirelBenchAudioScripts.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Managed/AudioFilterBench.cs
  REFERENCES ${MIREL_ENGINE_ASSEMBLY}
  DEPENDS managed_mirelengine)
add_custom_command(
  OUTPUT ${bench_audio3d_dir}/MirelEngine.dll
  COMMAND ${CMAKE_COMMAND} -E make_directory ${bench_audio3d_dir}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_ENGINE_ASSEMBLY} ${bench_audio3d_dir}/MirelEngine.dll
  DEPENDS ${MIREL_ENGINE_ASSEMBLY} managed_mirelengine)
add_custom_target(managed_bench_audio3d_engine_copy ALL DEPENDS ${bench_audio3d_dir}/MirelEngine.dll)

mirel_add_benchmark(bench_audio3d
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Audio3DBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_exportgenerated mirel_player mirel_scripting mirel_engine_aot mirel_registration mirel_audio
       PkgConfig::OPENAL_BENCH)
target_compile_definitions(bench_audio3d PRIVATE MIREL_BENCH_AUDIO_DIR="${CMAKE_BINARY_DIR}/BenchData/Audio3D")
add_dependencies(bench_audio3d managed_bench_audio3d_scripts managed_bench_audio3d_engine_copy)
