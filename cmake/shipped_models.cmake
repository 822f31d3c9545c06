# wordcode_shipped_models_source(TEMPLATE OUTPUT): a source in the build tree
# that holds every models/*.model file's bytes, made from TEMPLATE by
# configure_file. @texts@ becomes one array a file,
#   static const char kTextN[] = {0x..,...,0};
# and @entries@ one initializer a file, {"NAME", kTextN, LENGTH}, with NAME
# the file's name without .model. A model added to models/ is shipped by the
# next configure; one list serves every part that finds models by name.
function(wordcode_shipped_models_source template output)
  file(GLOB shipped_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/models/*.model)
  list(SORT shipped_files)
  set(texts "")
  set(entries "")
  set(index 0)
  foreach(file IN LISTS shipped_files)
    get_filename_component(name ${file} NAME)
    string(REGEX REPLACE "\\.model$" "" name "${name}")
    # Names stand where a fingerprint could, and in C string literals.
    if(name MATCHES "^[0-9A-Fa-f]+$" OR NOT name MATCHES "^[A-Za-z0-9._-]+$")
      message(FATAL_ERROR "models/${name}.model: a shipped model's name is letters, digits, dots "
                          "and dashes, and not hexadecimal digits alone")
    endif()
    file(READ ${file} bytes HEX)
    string(LENGTH "${bytes}" digits)
    math(EXPR length "${digits} / 2")
    string(REGEX REPLACE "(..)" "0x\\1," bytes "${bytes}")
    string(APPEND texts "static const char kText${index}[] = {${bytes}0};\n")
    string(APPEND entries "    {\"${name}\", kText${index}, ${length}},\n")
    math(EXPR index "${index} + 1")
  endforeach()
  if(index EQUAL 0)
    message(FATAL_ERROR "no models/*.model to ship")
  endif()
  configure_file(${template} ${output} @ONLY)
endfunction()
