# Writes the playground's single page: the template with the style sheet,
# the coder's module (its WebAssembly inside, base64) and the page's script
# put in place, so that index.html works alone, from disk or from any server.
#   cmake -DTEMPLATE=... -DSTYLE=... -DMODULE=... -DAPP=... -DOUTPUT=... -P assemble_page.cmake
foreach(part TEMPLATE STYLE MODULE APP OUTPUT)
  if(NOT DEFINED ${part})
    message(FATAL_ERROR "assemble_page.cmake: ${part} is not set")
  endif()
endforeach()

file(READ "${TEMPLATE}" page)
file(READ "${STYLE}" style)
file(READ "${MODULE}" module)
file(READ "${APP}" app)

# Inside a <script> element these would end it or change how it is read.
foreach(script module app)
  foreach(trap "</script" "<!--")
    string(FIND "${${script}}" "${trap}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "assemble_page.cmake: the ${script} script holds \"${trap}\", "
                          "which cannot stand inside an inline script")
    endif()
  endforeach()
endforeach()

foreach(placeholder CSS MODULE APP)
  string(FIND "${page}" "@PLAYGROUND_${placeholder}@" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "assemble_page.cmake: the template lacks @PLAYGROUND_${placeholder}@")
  endif()
endforeach()
string(REPLACE "@PLAYGROUND_CSS@" "${style}" page "${page}")
string(REPLACE "@PLAYGROUND_APP@" "${app}" page "${page}")
string(REPLACE "@PLAYGROUND_MODULE@" "${module}" page "${page}")

# Written beside and renamed, so that a failed write never leaves half a page.
file(WRITE "${OUTPUT}.tmp" "${page}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
