# Read by CTest after the test lists: the long GoogleTest cases, each a CTest entry of its own (the
# ALONE cases of their programs' registrations), carry their seconds so that CTest starts them
# first on a checkout without a record of the tests' times (see the end of
# tests/live/CMakeLists.txt).
set_tests_properties(RoadFailure.StreamStalledPastTheIdleLimit PROPERTIES COST 30)
set_tests_properties(MemoryTest.KillingAWriterMidSaveLeavesALoadableFile PROPERTIES COST 11)
