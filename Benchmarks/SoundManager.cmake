# The game's sound manager: µs per SoundManager.Play with pools of 1 to 64 sources, all but one busy
# (its free-source search scans the pool), beside AudioSource.Play on one fixed source.
set(sound_bench_managed ${CMAKE_BINARY_DIR}/BenchData/SoundManager/Managed)
mirel_add_managed_assembly(managed_sound_bench
  OUTPUT ${sound_bench_managed}/MirelSoundBench.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Managed/SoundManagerBench.cs
  REFERENCES ${MIREL_ENGINE_ASSEMBLY} ${MIREL_GAME_ASSEMBLY}
  DEPENDS managed_mirelengine managed_game)
add_custom_command(
  OUTPUT ${sound_bench_managed}/MirelEngine.dll ${sound_bench_managed}/MirelGame.dll
  COMMAND ${CMAKE_COMMAND} -E make_directory ${sound_bench_managed}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_ENGINE_ASSEMBLY} ${sound_bench_managed}/MirelEngine.dll
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIREL_GAME_ASSEMBLY} ${sound_bench_managed}/MirelGame.dll
  DEPENDS ${MIREL_ENGINE_ASSEMBLY} ${MIREL_GAME_ASSEMBLY} managed_mirelengine managed_game)
add_custom_target(managed_sound_bench_copy ALL DEPENDS ${sound_bench_managed}/MirelEngine.dll ${sound_bench_managed}/MirelGame.dll)

mirel_add_benchmark(bench_sound_manager
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SoundManagerBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_exportgenerated mirel_player mirel_scripting mirel_engine_aot mirel_game_aot mirel_registration mirel_audio)
target_compile_definitions(bench_sound_manager PRIVATE MIREL_SOUND_BENCH_DATA_DIR="${CMAKE_BINARY_DIR}/BenchData/SoundManager")
add_dependencies(bench_sound_manager managed_sound_bench managed_sound_bench_copy)
