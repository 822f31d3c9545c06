# Installation: the static and the shared library with their headers, a
# CMake package (wordcode::static, wordcode::shared, and wordcode::coder and
# wordcode::model as before) and pkg-config files (wordcode for the shared
# library, wordcode-static for the static one), the two programs, the man
# page, the bash completion, the models that shipped before; and a .deb by CPack.
include(CMakePackageConfigHelpers)

set(WORDCODE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/wordcode)

set(WORDCODE_INSTALLED_LIBRARIES wordcode_static wordcode_package_coder wordcode_package_model)
if(TARGET wordcode_shared)
  list(APPEND WORDCODE_INSTALLED_LIBRARIES wordcode_shared)
endif()
install(TARGETS ${WORDCODE_INSTALLED_LIBRARIES} EXPORT wordcodeTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${WORDCODE_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/wordcode)
install(EXPORT wordcodeTargets NAMESPACE wordcode:: DESTINATION ${WORDCODE_CMAKE_DIR})
configure_package_config_file(cmake/wordcodeConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/wordcodeConfig.cmake
  INSTALL_DESTINATION ${WORDCODE_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/wordcodeConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/wordcodeConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/wordcodeConfigVersion.cmake
  DESTINATION ${WORDCODE_CMAKE_DIR})

# The .pc file finds its prefix from where it lies, so any install prefix works.
file(RELATIVE_PATH WORDCODE_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" WORDCODE_PC_TO_PREFIX "${WORDCODE_PC_TO_PREFIX}")
# wordcode names the shared library where there is one; wordcode-static
# names the archive itself, since the linker prefers the shared library to
# -lwordcode, whatever pkg-config --static says.
if(TARGET wordcode_shared)
  configure_file(cmake/wordcode.pc.in ${CMAKE_CURRENT_BINARY_DIR}/wordcode.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/wordcode.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()
configure_file(cmake/wordcode-static.pc.in ${CMAKE_CURRENT_BINARY_DIR}/wordcode-static.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/wordcode-static.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS roundtrip RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Earlier built-in tables, so that codes made with them still decode (--model).
install(DIRECTORY models/ DESTINATION ${CMAKE_INSTALL_DATADIR}/wordcode/models
  FILES_MATCHING PATTERN "*.model")
if(TARGET wordcode)
  install(TARGETS wordcode RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Where bash-completion loads a command's completion from, by the command's name.
  install(FILES cli/wordcode-completion.bash
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME wordcode)
  # The man page takes the version from the project; Debian ships man pages compressed.
  configure_file(cli/wordcode.1.in ${CMAKE_CURRENT_BINARY_DIR}/wordcode.1 @ONLY)
  find_program(GZIP_PROGRAM gzip)
  if(GZIP_PROGRAM)
    add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/wordcode.1.gz
      COMMAND ${GZIP_PROGRAM} -9 -n -c ${CMAKE_CURRENT_BINARY_DIR}/wordcode.1
              > ${CMAKE_CURRENT_BINARY_DIR}/wordcode.1.gz
      DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/wordcode.1
      COMMENT "Compressing the man page")
    add_custom_target(wordcode_man ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/wordcode.1.gz)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/wordcode.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/wordcode.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endif()

set(CPACK_PACKAGE_NAME wordcode)
set(CPACK_PACKAGE_VENDOR "wordcode developers")
set(CPACK_PACKAGE_CONTACT "wordcode developers <wordcode@invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "packs short words into 32-bit codes and gets them back")
set(CPACK_PACKAGE_DESCRIPTION
  "An interval (arithmetic) coder packs a short word into one 32-bit number.
Its 42-symbol alphabet and its coder (the rule that slices the interval) are
fixed; the order-1 table of weights that drives it is not: the built-in one,
or one trained on your own lists with wordcode train and loaded with --model.
This package holds the programs roundtrip (a round-trip report over a
built-in word list) and wordcode (encode, decode, check and measure your own
words, train models on your own lists, sweep all codes), the models of
earlier versions, and the library for C++ (<wordcode/wordcode.hpp>) and C (<wordcode/wordcode.h>), shared (libwordcode.so) and static (libwordcode.a),
with its headers, CMake package and pkg-config files.")

# The licence goes with every install; Debian also wants it as
# share/doc/<package>/copyright in its machine-readable format, made here from
# LICENSE so that the text lives in one place. That format indents the text
# by one space and writes a blank line as " .".
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/wordcode)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)
file(READ LICENSE WORDCODE_LICENSE)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" WORDCODE_COPYRIGHT "${WORDCODE_LICENSE}")
set(WORDCODE_COPYRIGHT "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^.*\n(Permission )" "\\1" WORDCODE_LICENSE_BODY "${WORDCODE_LICENSE}")
string(STRIP "${WORDCODE_LICENSE_BODY}" WORDCODE_LICENSE_BODY)
string(REPLACE "\n" "\n " WORDCODE_LICENSE_BODY " ${WORDCODE_LICENSE_BODY}")
string(REPLACE "\n \n" "\n .\n" WORDCODE_LICENSE_BODY "${WORDCODE_LICENSE_BODY}")
if(NOT WORDCODE_COPYRIGHT OR NOT WORDCODE_LICENSE_BODY MATCHES "^ Permission ")
  message(FATAL_ERROR "LICENSE lacks the copyright line or the permission text")
endif()
configure_file(cmake/copyright.in ${CMAKE_CURRENT_BINARY_DIR}/copyright @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/wordcode)

set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A shlibs file for packages built on the library, and ldconfig run on install.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
