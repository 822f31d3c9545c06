# Installs the browser test's packages (puppeteer-core, exactly as
# package-lock.json pins it) into DESTINATION with npm ci, downloading no
# browser: the test drives the system's Chromium.
#   cmake -DNPM=... -DSOURCE=<web folder> -DDESTINATION=... -P install_test_packages.cmake
foreach(part NPM SOURCE DESTINATION)
  if(NOT DEFINED ${part} OR "${${part}}" MATCHES "NOTFOUND$")
    message(FATAL_ERROR "install_test_packages.cmake: ${part} is not set or not found "
                        "(npm: run tools/install-deps.sh as root)")
  endif()
endforeach()

# The lock file names versions and checksums, never a download address.
file(READ "${SOURCE}/package-lock.json" lock)
if(lock MATCHES "\"resolved\"")
  message(FATAL_ERROR "${SOURCE}/package-lock.json records download addresses (\"resolved\"): "
                      "write it with the .npmrc beside it (npm install --package-lock-only)")
endif()

file(MAKE_DIRECTORY "${DESTINATION}")
foreach(file package.json package-lock.json .npmrc)
  file(COPY_FILE "${SOURCE}/${file}" "${DESTINATION}/${file}" ONLY_IF_DIFFERENT)
endforeach()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env PUPPETEER_SKIP_DOWNLOAD=1
    ${NPM} ci --no-audit --no-fund --loglevel=warn
  WORKING_DIRECTORY "${DESTINATION}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "npm ci failed in ${DESTINATION} (status ${status})")
endif()
if(NOT EXISTS "${DESTINATION}/node_modules/puppeteer-core/package.json")
  message(FATAL_ERROR "npm ci left no puppeteer-core in ${DESTINATION}/node_modules")
endif()
message(STATUS "puppeteer-core installed in ${DESTINATION}/node_modules")
