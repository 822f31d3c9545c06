# The installed libraries, each holding the whole public API (C++ and C):
# libwordcode.a, and on Linux libwordcode.so, both made of the objects of
# the library parts below, which are compiled once, as position-independent
# code. The programs link the parts themselves, statically.
#
# A part added to the public API goes into WORDCODE_LIBRARY_PARTS (a static
# library with POSITION_INDEPENDENT_CODE ON and its installed headers as
# PUBLIC_HEADER), and the names it exports into cmake/wordcode.map.
set(WORDCODE_LIBRARY_PARTS
  wordcode_coder wordcode_model wordcode_analysis wordcode_training wordcode_codec wordcode_c)

set(WORDCODE_LIBRARY_OBJECTS)
set(WORDCODE_PUBLIC_HEADERS)
foreach(part ${WORDCODE_LIBRARY_PARTS})
  list(APPEND WORDCODE_LIBRARY_OBJECTS $<TARGET_OBJECTS:${part}>)
  get_target_property(headers ${part} PUBLIC_HEADER)
  if(headers)
    list(APPEND WORDCODE_PUBLIC_HEADERS ${headers})
  endif()
endforeach()

# The trainer runs on threads; the package is found here as well, since an
# imported target is seen only below the directory that found it.
find_package(Threads REQUIRED)

# add_wordcode_library(TARGET TYPE): the parts' objects as one library, with
# the include paths the parts have, built and installed.
function(add_wordcode_library target type)
  add_library(${target} ${type} ${WORDCODE_LIBRARY_OBJECTS})
  target_include_directories(${target} INTERFACE
    $<BUILD_INTERFACE:${WORDCODE_STAGED_INCLUDE}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_features(${target} INTERFACE cxx_std_17)
  target_link_libraries(${target} PRIVATE Threads::Threads)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME wordcode
    LINKER_LANGUAGE CXX
    ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
endfunction()

add_wordcode_library(wordcode_static STATIC)
set_target_properties(wordcode_static PROPERTIES EXPORT_NAME static)

# The shared library is for ELF systems; the 32-bit Windows build keeps to
# the static one. A 0.x version breaks its interface between minor
# versions, so the SONAME carries MAJOR.MINOR until 1.0 and MAJOR after.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  if(PROJECT_VERSION_MAJOR EQUAL 0)
    set(WORDCODE_SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
  else()
    set(WORDCODE_SOVERSION ${PROJECT_VERSION_MAJOR})
  endif()
  add_wordcode_library(wordcode_shared SHARED)
  # Only the public API is exported: the version script makes every other
  # symbol local, the parts' internals and the standard library's templates alike.
  set(map ${PROJECT_SOURCE_DIR}/cmake/wordcode.map)
  target_link_options(wordcode_shared PRIVATE -Wl,--version-script=${map})
  # Every symbol it needs is found when it is linked, but clang's sanitizer
  # runtimes are the program's to bring.
  if(NOT WORDCODE_SANITIZE)
    target_link_options(wordcode_shared PRIVATE -Wl,--no-undefined)
  endif()
  set_target_properties(wordcode_shared PROPERTIES
    EXPORT_NAME shared
    VERSION ${PROJECT_VERSION}
    SOVERSION ${WORDCODE_SOVERSION}
    LINK_DEPENDS ${map})
endif()

# The package's names from before the libraries were one: wordcode::coder
# and wordcode::model are the static library.
foreach(name coder model)
  add_library(wordcode_package_${name} INTERFACE)
  target_link_libraries(wordcode_package_${name} INTERFACE wordcode_static)
  set_target_properties(wordcode_package_${name} PROPERTIES EXPORT_NAME ${name})
endforeach()
