# The optional parts: each part that needs more than the compiler and CLI11
# has an option named after it, AUTO by default (built where what it
# compiles against is really here, left out with the reason where not), ON
# (a configure error where it cannot be built: a part asked for is never
# silently left out) or OFF. Each part's directory checks what it needs and
# calls wordcode_part; configure ends with wordcode_parts_summary.

# wordcode_part_option(NAME DOC): the cache entry NAME, AUTO unless set.
# CMake's other spellings of true and false (1, YES, FALSE...) are ON and OFF.
function(wordcode_part_option name doc)
  set(${name} AUTO CACHE STRING "${doc} (AUTO, ON or OFF)")
  set_property(CACHE ${name} PROPERTY STRINGS AUTO ON OFF)
  string(TOUPPER "${${name}}" value)
  if(value MATCHES "^(ON|YES|TRUE|Y|1)$")
    set(value ON)
  elseif(value MATCHES "^(OFF|NO|FALSE|N|0)$")
    set(value OFF)
  elseif(NOT value STREQUAL "AUTO")
    message(FATAL_ERROR "${name} is \"${${name}}\": it takes AUTO, ON or OFF")
  endif()
  set_property(GLOBAL PROPERTY wordcode_part_${name} ${value})
endfunction()

# wordcode_part_wanted(NAME OUT): OUT is false where NAME is OFF, so that a
# part left out on request checks for nothing.
function(wordcode_part_wanted name out)
  get_property(value GLOBAL PROPERTY wordcode_part_${name})
  if(value STREQUAL "OFF")
    set(${out} FALSE PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# wordcode_part(NAME LABEL MISSING OUT): decides the part. MISSING is empty
# where it can be built, else why not, with the Debian package that brings
# what is missing ("postgres.h not found; Debian: postgresql-server-dev-15").
# OUT is set true where the part is built; the summary gets its line.
function(wordcode_part name label missing out)
  get_property(value GLOBAL PROPERTY wordcode_part_${name})
  if(value STREQUAL "OFF")
    set(line "${label}: no (${name}=OFF)")
    set(built FALSE)
  elseif(missing STREQUAL "")
    set(line "${label}: yes")
    set(built TRUE)
  elseif(value STREQUAL "ON")
    set(remedy "")
    if(missing MATCHES "Debian: ")
      set(remedy "Run tools/install-deps.sh as root, or configure")
    else()
      set(remedy "Configure")
    endif()
    message(FATAL_ERROR "${label} was asked for (${name}=ON) but cannot be built: ${missing}. "
                        "${remedy} with -D${name}=AUTO or OFF.")
  else()
    set(line "${label}: no (${missing})")
    set(built FALSE)
  endif()
  # A reason holds semicolons: each line is a property of its own, not a list item.
  set_property(GLOBAL APPEND PROPERTY wordcode_parts ${name})
  set_property(GLOBAL PROPERTY wordcode_part_${name}_line "${line}")
  set_property(GLOBAL PROPERTY wordcode_part_${name}_built ${built})
  set(${out} ${built} PARENT_SCOPE)
endfunction()

# wordcode_part_or_leave(NAME LABEL MISSING): wordcode_part, and where the
# part is not built, leaves the calling directory (a macro: its return() is
# the caller's).
macro(wordcode_part_or_leave name label missing)
  wordcode_part(${name} "${label}" "${missing}" wordcode_part_is_built)
  if(NOT wordcode_part_is_built)
    return()
  endif()
endmacro()

# wordcode_part_built(NAME OUT): what wordcode_part decided, for the
# directories that use another part (the tests of the SQLite extension).
function(wordcode_part_built name out)
  get_property(built GLOBAL PROPERTY wordcode_part_${name}_built)
  if(built)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# wordcode_missing_python_modules(OUT PACKAGE=MODULE...): the first module
# that Debian's python3 cannot import, as a reason, or empty.
function(wordcode_missing_python_modules out)
  foreach(entry ${ARGN})
    string(REGEX MATCH "^([^=]*)=(.*)$" found "${entry}")
    set(package "${CMAKE_MATCH_1}")
    set(module "${CMAKE_MATCH_2}")
    execute_process(COMMAND /usr/bin/python3 -c "import ${module}"
      RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
    if(failed)
      set(${out} "python3 cannot import ${module}; Debian: ${package}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# The summary, at the end of configure.
function(wordcode_parts_summary)
  get_property(parts GLOBAL PROPERTY wordcode_parts)
  message(STATUS "The parts of wordcode:")
  foreach(name ${parts})
    get_property(line GLOBAL PROPERTY wordcode_part_${name}_line)
    message(STATUS "  ${line}")
  endforeach()
endfunction()
