# What the tests need beyond the programs: GoogleTest, the word lists they
# train and judge tables on, and Debian's python3 with pytest, which runs
# the tests of the documents, the C interface and the extensions. Decided
# before any part's directory, since each defines its own tests.
set(WORDCODE_GTEST_SOURCE "" CACHE PATH "Build GoogleTest from these sources (/usr/src/googletest)")
set(wordcode_tests_missing "")
wordcode_part_wanted(WORDCODE_TESTS wanted)
if(wanted)
  # A build for another ABI (-m32) cannot link the host's GoogleTest
  # libraries; it builds GoogleTest from Debian's sources instead.
  if(WORDCODE_GTEST_SOURCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${WORDCODE_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    set(GTest_FOUND TRUE)
  else()
    find_package(GTest QUIET)
  endif()
  if(NOT GTest_FOUND)
    set(wordcode_tests_missing "GoogleTest not found; Debian: libgtest-dev")
  elseif(NOT TARGET wordcode)
    set(wordcode_tests_missing "they test wordcode, which needs CLI11; Debian: libcli11-dev")
  elseif(NOT EXISTS /usr/share/dict/american-english)
    set(wordcode_tests_missing "/usr/share/dict/american-english not found; Debian: wamerican")
  elseif(NOT EXISTS /usr/share/dict/italian)
    set(wordcode_tests_missing "/usr/share/dict/italian not found; Debian: witalian")
  elseif(NOT EXISTS /usr/bin/python3)
    set(wordcode_tests_missing "/usr/bin/python3 not found; Debian: python3")
  else()
    wordcode_missing_python_modules(wordcode_tests_missing python3-pytest=pytest)
  endif()
endif()
wordcode_part(WORDCODE_TESTS "Tests" "${wordcode_tests_missing}" WORDCODE_TESTS_BUILT)
