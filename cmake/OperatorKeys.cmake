# The secrets of a build. The demo's values serve the bundled demo site only:
# a build of another game must bring its own, or it does not configure.
#
# Sets ORVESSA_EFFECTIVE_PW_KEY and ORVESSA_EFFECTIVE_UPDATE_PUBKEY (what the
# programs are built with) and ORVESSA_TEST_SIGN_KEY / ORVESSA_TEST_SIGN_PUBKEY_FILE
# (a throw-away minisign key pair of this build tree, for the demo site and
# the tests; never trusted by an operator's build).

set(ORVESSA_DEMO_PW_KEY "Dm0Orvessa7Key2026xYz")
# Public keys whose secret half is published (the demo's former key pair).
set(ORVESSA_PUBLISHED_PUBKEYS "RWRp+IL6wgumu/+FvfWpsnJp1QcTz7sv+62vyS6DWZlQ8F3xlhpjM1nR")

find_program(ORVESSA_MINISIGN minisign)
if(NOT ORVESSA_MINISIGN)
  message(FATAL_ERROR "minisign is missing (Debian package minisign; scripts/setup.sh installs it)")
endif()
set(_keys ${CMAKE_BINARY_DIR}/test-keys)
set(ORVESSA_TEST_SIGN_KEY ${_keys}/update.key)
set(ORVESSA_TEST_SIGN_PUBKEY_FILE ${_keys}/update.pub)
if(NOT EXISTS ${ORVESSA_TEST_SIGN_KEY} OR NOT EXISTS ${ORVESSA_TEST_SIGN_PUBKEY_FILE})
  file(MAKE_DIRECTORY ${_keys})
  file(REMOVE ${ORVESSA_TEST_SIGN_KEY} ${ORVESSA_TEST_SIGN_PUBKEY_FILE})
  execute_process(COMMAND ${ORVESSA_MINISIGN} -G -W -p ${ORVESSA_TEST_SIGN_PUBKEY_FILE} -s ${ORVESSA_TEST_SIGN_KEY}
    RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_VARIABLE _err)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "minisign could not make the build tree's test key pair: ${_err}")
  endif()
endif()
file(STRINGS ${ORVESSA_TEST_SIGN_PUBKEY_FILE} _pub REGEX "^RW")
set(ORVESSA_TEST_SIGN_PUBKEY "${_pub}")

get_filename_component(_config "${ORVESSA_CONFIG_XML}" REALPATH)
get_filename_component(_demo_config "${CMAKE_SOURCE_DIR}/res/config.xml.in" REALPATH)
if(_config STREQUAL _demo_config)
  # The demo: its own address key, and the build tree's key pair for updates.
  if(ORVESSA_PW_KEY STREQUAL "")
    set(ORVESSA_EFFECTIVE_PW_KEY "${ORVESSA_DEMO_PW_KEY}")
  else()
    set(ORVESSA_EFFECTIVE_PW_KEY "${ORVESSA_PW_KEY}")
  endif()
  if(ORVESSA_UPDATE_PUBKEY STREQUAL "" OR ORVESSA_UPDATE_PUBKEY IN_LIST ORVESSA_PUBLISHED_PUBKEYS)
    set(ORVESSA_EFFECTIVE_UPDATE_PUBKEY "${ORVESSA_TEST_SIGN_PUBKEY}")
  else()
    set(ORVESSA_EFFECTIVE_UPDATE_PUBKEY "${ORVESSA_UPDATE_PUBKEY}")
  endif()
else()
  if(NOT EXISTS "${ORVESSA_CONFIG_XML}")
    message(FATAL_ERROR "ORVESSA_CONFIG_XML: no such file: ${ORVESSA_CONFIG_XML}")
  endif()
  if(ORVESSA_PW_KEY STREQUAL "" OR ORVESSA_PW_KEY STREQUAL ORVESSA_DEMO_PW_KEY)
    message(FATAL_ERROR
      "This build's configuration document is not the demo's, but ORVESSA_PW_KEY is not set "
      "or is the demo's key. Set -DORVESSA_PW_KEY=<your game's address signing key> "
      "(the secret your signing server shares; see the README's operator guide).")
  endif()
  file(READ "${ORVESSA_CONFIG_XML}" _document)
  set(_config_param "")
  if(_document MATCHES "configParam[ \t\r\n]*=[ \t\r\n]*\"([^\"]*)\"")
    set(_config_param "${CMAKE_MATCH_1}")
  elseif(_document MATCHES "configParam[ \t\r\n]*=[ \t\r\n]*'([^']*)'")
    set(_config_param "${CMAKE_MATCH_1}")
  endif()
  if(NOT _config_param STREQUAL "")
    if(ORVESSA_UPDATE_PUBKEY STREQUAL "")
      message(FATAL_ERROR
        "This build's configuration document turns the self-update on (configParam=\"${_config_param}\"), "
        "but ORVESSA_UPDATE_PUBKEY is not set. Make a minisign key pair of your own and set "
        "-DORVESSA_UPDATE_PUBKEY=<the second line of its .pub file> (see the README's operator guide).")
    endif()
    if(ORVESSA_UPDATE_PUBKEY IN_LIST ORVESSA_PUBLISHED_PUBKEYS OR ORVESSA_UPDATE_PUBKEY STREQUAL ORVESSA_TEST_SIGN_PUBKEY)
      message(FATAL_ERROR
        "ORVESSA_UPDATE_PUBKEY is a key whose secret half is not yours (the demo's, or this build tree's "
        "test key): anyone could sign updates for your players. Make a minisign key pair of your own "
        "(see the README's operator guide).")
    endif()
  endif()
  set(ORVESSA_EFFECTIVE_PW_KEY "${ORVESSA_PW_KEY}")
  set(ORVESSA_EFFECTIVE_UPDATE_PUBKEY "${ORVESSA_UPDATE_PUBKEY}")
endif()
