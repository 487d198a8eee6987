# Command-line modes registered as tests: a test name, then the command (SCRIVLET is the program).
scrivlet_cli_test(cli_coverage_fresh ${SCRIVLET_EXPECT} --status 0
  --stdout "Nothing recorded yet. The trigger has not been used on this Mac." -- SCRIVLET --coverage)
scrivlet_cli_test(cli_compiled_out ${SCRIVLET_EXPECT} --status 2
  --stderr-contains "--eval is not in this build." -- SCRIVLET --test-guard --eval)
add_test(NAME layering COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/check-layering.sh ${CMAKE_SOURCE_DIR})
scrivlet_cli_test(cli_test_memory ${SCRIVLET_EXPECT} --status 0
  --stdout-contains "✓ all checks passed" -- SCRIVLET --test-memory)
scrivlet_cli_test(cli_test_correction ${SCRIVLET_EXPECT} --status 0
  --stdout-contains "✓ all 7 cases behaved" -- SCRIVLET --test-correction)
scrivlet_cli_test(cli_test_stream ${SCRIVLET_EXPECT} --status 0
  --stdout-contains "lines delivered: 5   reassembled: \"Explain what this regex does\""
  --stdout-contains "✓ all checks passed" -- SCRIVLET --test-stream)
