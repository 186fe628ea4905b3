# The password tests make verifiers of their own with libsodium and libargon2.
target_link_libraries(unit_screen_password_test PRIVATE PkgConfig::SODIUM)
target_link_libraries(unit_screen_password_test PRIVATE PkgConfig::ARGON2)

# The profile reader's fuzz target, replayed on its seed corpus with the normal compiler, so
# that every build checks the seeds (the libFuzzer build itself needs clang).
add_executable(fuzz_profile_reader_replay ${CMAKE_SOURCE_DIR}/tests/fuzz/profile_reader_fuzz.cpp
                                          ${CMAKE_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
target_link_libraries(fuzz_profile_reader_replay PRIVATE vcl_core)
add_test(NAME fuzz.profile_reader_seeds
         COMMAND fuzz_profile_reader_replay ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/profile_reader)
set_tests_properties(fuzz.profile_reader_seeds PROPERTIES LABELS unit TIMEOUT 300)
