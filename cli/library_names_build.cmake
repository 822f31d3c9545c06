# Included by cli/CMakeLists.txt, for wordcode train.
# The names the C, maths and C++ standard libraries export, listed from the
# libraries the compiler links (with this build's flags, so -m32 finds the
# 32-bit ones): wordcode train refuses them as names of a table at global
# scope. A library that cannot be found is left out, with a note.
set(wordcode_exporting_libraries)
set(wordcode_exporting_files)
if(WIN32)
  set(wordcode_library_files "the C library=libmsvcrt.a" "the C++ standard library=libstdc++.a")
else()
  # libc_nonshared.a: what glibc links into each program itself (atexit).
  set(wordcode_library_files "the C library=libc.so.6" "the C library=libc_nonshared.a"
                             "the maths library=libm.so.6" "the C++ standard library=libstdc++.so.6")
endif()
separate_arguments(wordcode_compile_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS}")
foreach(entry IN LISTS wordcode_library_files)
  string(REGEX MATCH "^([^=]*)=(.*)$" found "${entry}")
  set(label "${CMAKE_MATCH_1} (${CMAKE_MATCH_2})")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${wordcode_compile_flags}
    -print-file-name=${CMAKE_MATCH_2}
    OUTPUT_VARIABLE library OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed AND IS_ABSOLUTE "${library}" AND EXISTS "${library}")
    file(REAL_PATH "${library}" library)
    list(APPEND wordcode_exporting_libraries "${label}=${library}")
    list(APPEND wordcode_exporting_files "${library}")
  else()
    message(STATUS "${label} not found: train does not refuse the names it exports")
  endif()
endforeach()
# And the names that wordcode's own libraries and extensions export, from
# those this build makes (known once every directory is read, hence the
# generator expressions): a table under one of them would take its place
# in a program that links both.
foreach(entry "wordcode's static library=wordcode_static"
              "wordcode's shared library=wordcode_shared"
              "wordcode's SQLite extension=wordcode_sqlite"
              "wordcode's PostgreSQL extension=wordcode_postgresql")
  string(REGEX MATCH "^([^=]*)=(.*)$" found "${entry}")
  set(made "$<TARGET_EXISTS:${CMAKE_MATCH_2}>")
  list(APPEND wordcode_exporting_libraries
    "$<${made}:${CMAKE_MATCH_1} ($<TARGET_FILE_NAME:${CMAKE_MATCH_2}>)=$<TARGET_FILE:${CMAKE_MATCH_2}>>")
  list(APPEND wordcode_exporting_files "$<${made}:${CMAKE_MATCH_2}>")
endforeach()
set(wordcode_leading_underscore OFF)
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(wordcode_leading_underscore ON)
endif()
set(library_names_data ${CMAKE_CURRENT_BINARY_DIR}/library_names_data.cpp)
add_custom_command(OUTPUT ${library_names_data}
  COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DOUTPUT=${library_names_data}
    "-DLIBRARIES=${wordcode_exporting_libraries}"
    -DLEADING_UNDERSCORE=${wordcode_leading_underscore}
    -P ${CMAKE_CURRENT_LIST_DIR}/library_names.cmake
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/library_names.cmake ${wordcode_exporting_files}
  COMMENT "Listing the names the C, maths and C++ libraries and wordcode's own export"
  VERBATIM)
add_library(wordcode_library_names STATIC ${CMAKE_CURRENT_LIST_DIR}/library_names.cpp ${library_names_data})
target_include_directories(wordcode_library_names PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(wordcode_library_names PRIVATE wordcode_warnings)
