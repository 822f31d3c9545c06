# The golden tests hold the tables: on a copy of the tables with the first
# code (then the first text) of the built-in model's tables changed, every
# test whose name contains "golden" fails, the four C++ ones among them; on
# the copy as it is, each passes. The tests are found by name, so that the
# golden tests of every binding are held too; one that this build has but
# that skips, or does not run, holds nothing, and fails this test.
#   cmake -DCTEST=ctest -DBUILD_DIR=DIR -DTABLES=DIR -P golden_tables_are_held.cmake
cmake_minimum_required(VERSION 3.25)

set(required golden_cli golden_codec golden_compile_time golden_c_interface)
# "golden" in a test's own name: a parameterised test of GoogleTest bears
# its parameter after a "#", which may name this build's directory.
set(golden_tests "^[^#]*golden")

set(base "$ENV{TMPDIR}")
if(base STREQUAL "")
  set(base "${BUILD_DIR}")
endif()
string(RANDOM LENGTH 12 suffix)
set(work "${base}/golden-held-${suffix}")
file(REMOVE_RECURSE "${work}")
# ctest runs in a directory of its own that holds the build's tests, so that
# its log does not overwrite that of a ctest run that started this test.
file(WRITE "${work}/run/CTestTestfile.cmake" "subdirs(\"${BUILD_DIR}\")\n")

# The tables as they are, with the first data line of FILE changed by HOW.
function(copy_tables directory file how)
  file(COPY "${TABLES}/" DESTINATION "${directory}")
  if(file STREQUAL "")
    return()
  endif()
  file(READ "${directory}/${file}" text)
  string(FIND "${text}" "\t" tab)
  math(EXPR after "${tab} + 1")
  string(SUBSTRING "${text}" 0 ${after} head)
  string(SUBSTRING "${text}" ${after} -1 tail)
  if(how STREQUAL "code")
    # WORD<TAB>CODE: the code's last digit, its lowest bit flipped.
    string(SUBSTRING "${tail}" 7 1 digit)
    string(FIND "0123456789ABCDEF" "${digit}" value)
    math(EXPR flipped "${value} ^ 1")
    string(SUBSTRING "0123456789ABCDEF" ${flipped} 1 other)
    string(SUBSTRING "${tail}" 0 7 kept)
    string(SUBSTRING "${tail}" 8 -1 rest)
    set(tail "${kept}${other}${rest}")
  else()
    # CODE<TAB>TEXT: one more letter at the text's start.
    set(tail "x${tail}")
  endif()
  file(WRITE "${directory}/${file}" "${head}${tail}")
endfunction()

# Runs the golden tests on the tables in DIRECTORY; sets ran, passed and
# failed in the caller to the names of the tests of each kind.
function(run_golden_tests directory)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "WORDCODE_GOLDEN_DIR=${directory}"
            ${CTEST} -R "${golden_tests}" -E "^golden_tables_are_held$" --parallel 4
    WORKING_DIRECTORY "${work}/run"
    OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(ran)
  set(passed)
  set(failed)
  string(REGEX MATCHALL "Test +#[0-9]+: [^\n]*" results "${output}")
  foreach(result IN LISTS results)
    string(REGEX REPLACE "^Test +#[0-9]+: ([^ ]+) .*$" "\\1" name "${result}")
    # ctest adds the setup tests of the fixtures a golden test requires (the
    # playground's page, for one): they hold no table.
    if(NOT name MATCHES "${golden_tests}")
      continue()
    endif()
    if(result MATCHES "\\*\\*\\*(Not Run|Skipped|Disabled)")
      message(STATUS "  ${name}: not run")
      set_property(GLOBAL APPEND PROPERTY golden_not_run "${name}")
      continue()
    endif()
    list(APPEND ran ${name})
    if(result MATCHES " Passed ")
      list(APPEND passed ${name})
    else()
      list(APPEND failed ${name})
    endif()
  endforeach()
  foreach(name IN LISTS required)
    if(NOT name IN_LIST ran)
      message(FATAL_ERROR "${name} did not run on ${directory}:\n${output}")
    endif()
  endforeach()
  set(ran ${ran} PARENT_SCOPE)
  set(passed ${passed} PARENT_SCOPE)
  set(failed ${failed} PARENT_SCOPE)
endfunction()

set(problems)

copy_tables("${work}/as-committed" "" "")
run_golden_tests("${work}/as-committed")
message(STATUS "The tables as committed: passed: ${passed}; failed: ${failed}")
if(failed)
  list(APPEND problems "on the tables as committed, these failed: ${failed}")
endif()

foreach(change "code;american-english-0.3.codes" "text;american-english-0.3.texts")
  list(GET change 0 how)
  list(GET change 1 file)
  copy_tables("${work}/${how}-changed" "${file}" "${how}")
  run_golden_tests("${work}/${how}-changed")
  message(STATUS "The first ${how} of ${file} changed: failed: ${failed}; passed: ${passed}")
  if(passed)
    list(APPEND problems "with the first ${how} of ${file} changed, these passed: ${passed}")
  endif()
endforeach()

get_property(not_run GLOBAL PROPERTY golden_not_run)
if(not_run)
  list(REMOVE_DUPLICATES not_run)
  list(APPEND problems "these did not run, so they hold nothing: ${not_run}")
endif()

file(REMOVE_RECURSE "${work}")
if(problems)
  list(JOIN problems "\n" shown)
  message(FATAL_ERROR "The golden tests do not hold the tables:\n${shown}")
endif()
