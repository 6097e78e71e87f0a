# qv_release_check(entry key test_key): a shipped build must not carry the
# development defaults. Stops the configure step when the entry address is not
# an https address with a host, or when the signing key is missing, is the
# test key, or is not 33 characters long.
function(qv_release_check entry key test_key)
  string(TOLOWER "${entry}" lowered)
  if(NOT lowered MATCHES "^https://[^/?#@:]+")
    message(FATAL_ERROR "QV_RELEASE: QV_ENTRY_URL must be an https:// address with a host, got '${entry}'")
  endif()
  string(LENGTH "${key}" length)
  if(length EQUAL 0 OR key STREQUAL test_key)
    message(FATAL_ERROR "QV_RELEASE: pass the production QV_EXCHANGE_KEY (it is not in this repository)")
  endif()
  if(NOT length EQUAL 33)
    message(FATAL_ERROR "QV_RELEASE: QV_EXCHANGE_KEY must have 33 characters")
  endif()
endfunction()
