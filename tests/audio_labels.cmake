# Read by ctest after the audio thread's tests are discovered: they are unit tests, and
# audio tests for the ThreadSanitizer stage. (A list cannot pass through the discovery.)
if(ringelix_audio_tests_TESTS)
  set_tests_properties(${ringelix_audio_tests_TESTS} PROPERTIES LABELS "unit;audio")
endif()
