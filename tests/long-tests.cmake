# Read by CTest after the test programs' own lists: the long GoogleTest cases carry their seconds so
# that CTest starts them first on a checkout without a record of the tests' times (see the end of
# tests/live/CMakeLists.txt), and a time limit far above their seconds on a quiet machine (the writer
# test starts and kills 200 processes, which a busy machine slowed past seven times its time).
set_tests_properties(RoadFailure.StreamStalledPastTheIdleLimit PROPERTIES COST 30 TIMEOUT 600)
set_tests_properties(MemoryTest.KillingAWriterMidSaveLeavesALoadableFile PROPERTIES COST 11 TIMEOUT 600)
