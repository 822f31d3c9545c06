# The Debian packages that `cpack -G DEB` makes, split as Debian splits a
# library, each of one or more install components (cmake/install.cmake):
#   libwordcode1              the shared library (library)
#   libwordcode-dev           headers, libwordcode.so, libwordcode.a, the CMake
#                             package and pkg-config files (development)
#   wordcode                  the programs, man pages, completion, models (programs)
#   libsqlite3-mod-wordcode   the SQLite extension (sqlite), where built
#   postgresql-N-wordcode     the PostgreSQL N extension (postgresql), where built
#   python3-wordcode          the Python module (python), where built
# Each carries the licence as share/doc/<package>/copyright, in Debian's
# machine-readable format, made here from LICENSE so that the text lives in
# one place. That format indents the text by one space and writes a blank
# line as " .".

set(CPACK_PACKAGE_NAME wordcode)
set(CPACK_PACKAGE_VENDOR "wordcode developers")
# A host under .invalid (RFC 2606), since the project has no mail address.
set(CPACK_PACKAGE_CONTACT "wordcode developers <wordcode@wordcode.invalid>")
# Empty, so that each package's description begins with its own summary
# (CPack puts a summary set here before every package's).
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE WORDCODE_LICENSE)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" WORDCODE_COPYRIGHT "${WORDCODE_LICENSE}")
set(WORDCODE_COPYRIGHT "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^.*\n(Permission )" "\\1" WORDCODE_LICENSE_BODY "${WORDCODE_LICENSE}")
string(STRIP "${WORDCODE_LICENSE_BODY}" WORDCODE_LICENSE_BODY)
string(REPLACE "\n" "\n " WORDCODE_LICENSE_BODY " ${WORDCODE_LICENSE_BODY}")
string(REPLACE "\n \n" "\n .\n" WORDCODE_LICENSE_BODY "${WORDCODE_LICENSE_BODY}")
if(NOT WORDCODE_COPYRIGHT OR NOT WORDCODE_LICENSE_BODY MATCHES "^ Permission ")
  message(FATAL_ERROR "LICENSE lacks the copyright line or the permission text")
endif()
set(WORDCODE_COPYRIGHT_FILE ${PROJECT_BINARY_DIR}/copyright)
configure_file(${PROJECT_SOURCE_DIR}/cmake/copyright.in ${WORDCODE_COPYRIGHT_FILE} @ONLY)

# Debian wants a changelog, compressed, beside each package's copyright: one
# entry, this version's, dated by the day of the configure (or by
# SOURCE_DATE_EPOCH), in Debian's format.
string(TIMESTAMP changelog_date "%a, %d %b %Y 00:00:00 +0000" UTC)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog CONTENT
  "wordcode (${PROJECT_VERSION}) unstable; urgency=medium

  * Version ${PROJECT_VERSION}; what changed since the version before is in
    docs/compatibility.md in the source.

 -- ${CPACK_PACKAGE_CONTACT}  ${changelog_date}
")
set(WORDCODE_CHANGELOG_FILE ${PROJECT_BINARY_DIR}/debian/changelog.gz)
execute_process(COMMAND gzip -9 -n -c ${PROJECT_BINARY_DIR}/debian/changelog
  OUTPUT_FILE ${WORDCODE_CHANGELOG_FILE} COMMAND_ERROR_IS_FATAL ANY)

# What every package says of the project, after its own summary.
set(wordcode_about
  "An interval (arithmetic) coder packs a short word into one 32-bit number
and gets it back. Its 42-symbol alphabet and the rule that slices the
interval are fixed; the order-1 table of weights that drives it is not:
the built-in one, or one trained on your own word lists.")

# wordcode_deb_package(GROUP NAME SECTION COMPONENTS SUMMARY TEXT): the package
# NAME made of COMPONENTS (a list) and its copyright and changelog files, in
# a component of its own (GROUP_package) that only the package installs; its
# description is SUMMARY, the project's paragraph, then TEXT.
function(wordcode_deb_package group name section components summary text)
  string(TOUPPER ${group} key)
  set(package_files ${WORDCODE_CHANGELOG_FILE} ${WORDCODE_COPYRIGHT_FILE})
  # The programs' copyright goes with a plain install too, as it always has.
  if(group STREQUAL "programs")
    install(FILES ${WORDCODE_COPYRIGHT_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${name}
      COMPONENT programs)
    list(REMOVE_ITEM package_files ${WORDCODE_COPYRIGHT_FILE})
  endif()
  install(FILES ${package_files} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${name}
    COMPONENT ${group}_package EXCLUDE_FROM_ALL)
  list(APPEND components ${group}_package)
  foreach(component IN LISTS components)
    string(TOUPPER ${component} component_key)
    set(CPACK_COMPONENT_${component_key}_GROUP ${group} PARENT_SCOPE)
    set_property(GLOBAL APPEND PROPERTY wordcode_deb_components ${component})
  endforeach()
  set(CPACK_DEBIAN_${key}_PACKAGE_NAME ${name} PARENT_SCOPE)
  set(CPACK_DEBIAN_${key}_PACKAGE_SECTION ${section} PARENT_SCOPE)
  set(CPACK_DEBIAN_${key}_DESCRIPTION "${summary}\n${wordcode_about}\n\n${text}" PARENT_SCOPE)
endfunction()

if(TARGET wordcode_shared)
  set(library_package libwordcode${WORDCODE_SOVERSION})
  wordcode_deb_package(library ${library_package} libs library
    "packs short words into 32-bit codes (shared library)"
    "This package holds the shared library, libwordcode.so.${WORDCODE_SOVERSION}: the C++ API
and the C interface, for programs built on it.")
  # What Debian's tools make for a library: the shlibs file, through which a
  # package built on it depends on it (on this version or later, within the
  # SONAME), and the trigger that updates the loader's cache.
  set(control ${PROJECT_BINARY_DIR}/debian/${library_package})
  file(WRITE ${control}/shlibs
    "libwordcode ${WORDCODE_SOVERSION} ${library_package} (>= ${PROJECT_VERSION})\n")
  file(WRITE ${control}/triggers "activate-noawait ldconfig\n")
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${control}/shlibs ${control}/triggers)
  # The development files are for this very build of the library.
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${library_package} (= ${PROJECT_VERSION})")
endif()
wordcode_deb_package(development libwordcode-dev libdevel development
  "packs short words into 32-bit codes (development files)"
  "This package holds what a build on the library needs: the headers
<wordcode/wordcode.hpp> (C++17) and <wordcode/wordcode.h> (C), the link
libwordcode.so, the static library libwordcode.a, the CMake package
(find_package(wordcode)) and the pkg-config files wordcode and
wordcode-static.")
# The programs link the library statically; their dependencies are below.
wordcode_deb_package(programs wordcode utils programs
  "packs short words into 32-bit codes and gets them back"
  "This package holds the programs wordcode (encode, decode, check and
measure your own words, train models on your own lists, sweep all codes)
and roundtrip (a round-trip report over a built-in word list), their man
pages, the bash completion, and the shipped models in
/usr/share/wordcode/models (the built-in tables of 0.1 and 0.2, so that
codes made with them still decode, and that of 0.3, the built-in table of
every later version), which --model also takes by name.")
if(TARGET wordcode_sqlite)
  wordcode_deb_package(sqlite libsqlite3-mod-wordcode libs "${WORDCODE_SQLITE_PACKAGE_COMPONENT}"
    "SQLite extension that packs short words into 32-bit codes"
    "This package holds the SQLite extension
/usr/${WORDCODE_SQLITE_PACKAGE_DIR}/wordcode.so, with the SQL functions
wordcode_encode, wordcode_decode, wordcode_exact, wordcode_fits,
wordcode_hex, wordcode_code, wordcode_fingerprint and wordcode_register,
and the shipped models built in by name. The sqlite3 shell loads it
with: .load /usr/${WORDCODE_SQLITE_PACKAGE_DIR}/wordcode")
  # 0.3's package put it in /usr/lib/sqlite3, the path its users load: a
  # link there keeps that path working.
  if(NOT WORDCODE_SQLITE_PACKAGE_DIR STREQUAL "lib/sqlite3")
    file(RELATIVE_PATH target /usr/lib/sqlite3 /usr/${WORDCODE_SQLITE_PACKAGE_DIR}/wordcode.so)
    set(link ${PROJECT_BINARY_DIR}/debian/sqlite3-0.3-path/wordcode.so)
    file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/debian/sqlite3-0.3-path)
    file(CREATE_LINK ${target} ${link} SYMBOLIC)
    install(FILES ${link} DESTINATION lib/sqlite3 COMPONENT sqlite_package EXCLUDE_FROM_ALL)
  endif()
endif()
if(TARGET wordcode_postgresql)
  # Debian names an extension's package after the server's major version,
  # which the extension is built for.
  string(REGEX MATCH "^PostgreSQL ([0-9]+)" found "${WORDCODE_PG_VERSION}")
  set(pg_major ${CMAKE_MATCH_1})
  wordcode_deb_package(postgresql postgresql-${pg_major}-wordcode database postgresql
    "PostgreSQL ${pg_major} extension that packs short words into 32-bit codes"
    "This package holds the extension for PostgreSQL ${pg_major} (CREATE EXTENSION
wordcode): the module, its control file and SQL scripts, and the shipped
models by name, in the server's directories.")
  set(CPACK_DEBIAN_POSTGRESQL_PACKAGE_DEPENDS postgresql-${pg_major})
endif()

if(TARGET wordcode_python)
  wordcode_deb_package(python python3-wordcode python python
    "Python 3 module that packs short words into 32-bit codes"
    "This package holds the module wordcode for Debian's python3 (import
wordcode): the coder and the batch coder on numpy arrays and pandas
Series, word checks, collisions, models trained on your own lists, and
the shipped models by name.")
  # Built for this one Python version, as Debian's extension modules are;
  # it links the library statically, so it needs no libwordcode.
  string(REGEX MATCH "^([0-9]+)\\.([0-9]+)$" found "${WORDCODE_PYTHON_VERSION}")
  math(EXPR python_next "${CMAKE_MATCH_2} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "python3 (>= ${WORDCODE_PYTHON_VERSION}~), python3 (<< ${CMAKE_MATCH_1}.${python_next}), python3-numpy")
  # Python writes the bytecode of what it imports as root beside the files;
  # Debian's tools compile it on install and remove it on removal, as a
  # package built by dh_python3 does, so that purging leaves no __pycache__.
  set(control ${PROJECT_BINARY_DIR}/debian/python3-wordcode)
  file(WRITE ${control}/postinst "#!/bin/sh
set -e
if command -v py3compile > /dev/null 2>&1; then
    py3compile -p python3-wordcode
fi
")
  file(WRITE ${control}/prerm "#!/bin/sh
set -e
if command -v py3clean > /dev/null 2>&1; then
    py3clean -p python3-wordcode
else
    find /usr/${WORDCODE_PYTHON_PACKAGE_DIR}/wordcode -depth -name __pycache__ -exec rm -rf {} +
fi
")
  file(CHMOD ${control}/postinst ${control}/prerm
    PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA ${control}/postinst ${control}/prerm)
endif()

# Until 1.0.0 one package, wordcode, held the libraries and the SQLite
# extension: each package that took over files of it replaces that one.
foreach(group library development sqlite)
  string(TOUPPER ${group} key)
  set(CPACK_DEBIAN_${key}_PACKAGE_BREAKS "wordcode (<< 1.0.0)")
  set(CPACK_DEBIAN_${key}_PACKAGE_REPLACES "wordcode (<< 1.0.0)")
endforeach()
# An upgrade of that package keeps what it held: the programs depend on
# the shared library (though they link it statically) and recommend the
# SQLite extension, so that what was used of 0.3's package stays; the
# development files and the Python module are suggested.
set(suggested libwordcode-dev)
if(TARGET wordcode_shared)
  set(CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS "${library_package} (>= ${PROJECT_VERSION})")
endif()
if(TARGET wordcode_sqlite)
  set(CPACK_DEBIAN_PROGRAMS_PACKAGE_RECOMMENDS libsqlite3-mod-wordcode)
endif()
if(TARGET wordcode_python)
  list(APPEND suggested python3-wordcode)
endif()
list(JOIN suggested ", " CPACK_DEBIAN_PROGRAMS_PACKAGE_SUGGESTS)

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
get_property(CPACK_COMPONENTS_ALL GLOBAL PROPERTY wordcode_deb_components)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
