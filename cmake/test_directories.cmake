# Every test that add_test defines gets a temporary directory of its own,
# TMPDIR, in the build tree and emptied at each configure, so that tests run
# in parallel (ctest -j), and other build trees' runs beside them, never
# share a file there: mktemp, Python's tempfile and pytest's tmp_path (whose
# numbered directories pytest would otherwise share and prune across runs)
# all follow it. The unit tests, found by gtest_discover_tests, make one per
# process instead (tests/private_temp_main.cpp).

# For the tests defined so far in the calling directory: each directory
# that defines tests calls it last.
function(wordcode_give_tests_their_own_tmpdir)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test ${tests})
    set(tmpdir ${PROJECT_BINARY_DIR}/test-tmp/${test})
    file(REMOVE_RECURSE ${tmpdir})
    file(MAKE_DIRECTORY ${tmpdir})
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT TMPDIR=${tmpdir})
  endforeach()
endfunction()
