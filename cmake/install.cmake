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
# The shared library's real file and its SONAME link are what a program needs
# at run time; the link libwordcode.so, what the linker looks for, is the
# development's.
install(TARGETS ${WORDCODE_INSTALLED_LIBRARIES} EXPORT wordcodeTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT development)
install(FILES ${WORDCODE_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/wordcode
  COMPONENT development)
install(EXPORT wordcodeTargets NAMESPACE wordcode:: DESTINATION ${WORDCODE_CMAKE_DIR}
  COMPONENT development)
configure_package_config_file(cmake/wordcodeConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/wordcodeConfig.cmake
  INSTALL_DESTINATION ${WORDCODE_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/wordcodeConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/wordcodeConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/wordcodeConfigVersion.cmake
  DESTINATION ${WORDCODE_CMAKE_DIR} COMPONENT development)

# The .pc file finds its prefix from where it lies, so any install prefix works.
file(RELATIVE_PATH WORDCODE_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" WORDCODE_PC_TO_PREFIX "${WORDCODE_PC_TO_PREFIX}")
# wordcode names the shared library where there is one; wordcode-static
# names the archive itself, since the linker prefers the shared library to
# -lwordcode, whatever pkg-config --static says.
if(TARGET wordcode_shared)
  configure_file(cmake/wordcode.pc.in ${CMAKE_CURRENT_BINARY_DIR}/wordcode.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/wordcode.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
    COMPONENT development)
endif()
configure_file(cmake/wordcode-static.pc.in ${CMAKE_CURRENT_BINARY_DIR}/wordcode-static.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/wordcode-static.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

# wordcode_man_page(PROGRAM SOURCE): its man page, which takes the version
# from the project, in section 1; Debian ships man pages compressed.
find_program(GZIP_PROGRAM gzip)
function(wordcode_man_page program source)
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${program}.1)
  configure_file(${source} ${page} @ONLY)
  if(GZIP_PROGRAM)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${GZIP_PROGRAM} -9 -n -c ${page} > ${page}.gz
      DEPENDS ${page}
      COMMENT "Compressing the man page of ${program}")
    add_custom_target(${program}_man ALL DEPENDS ${page}.gz)
    set(page ${page}.gz)
  endif()
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
endfunction()

install(TARGETS roundtrip RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
wordcode_man_page(roundtrip harness/roundtrip.1.in)
# Earlier built-in tables, so that codes made with them still decode (--model).
install(DIRECTORY models/ DESTINATION ${CMAKE_INSTALL_DATADIR}/wordcode/models
  COMPONENT programs FILES_MATCHING PATTERN "*.model")
if(TARGET wordcode)
  install(TARGETS wordcode RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
  # Where bash-completion loads a command's completion from, by the command's name.
  install(FILES cli/wordcode-completion.bash
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME wordcode
    COMPONENT programs)
  wordcode_man_page(wordcode cli/wordcode.1.in)
endif()

# The licence goes with every install; the packages carry it as Debian wants
# it instead (cmake/debian_packages.cmake).
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/wordcode COMPONENT licence)

include(cmake/debian_packages.cmake)
