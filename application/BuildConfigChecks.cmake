# Checks of the build constants, kept apart from the cache settings so that a script can run
# them alone (the tests do: cmake -D... -P tests/application/check_build_constants.cmake).

# Stops the configuration with a message naming the first constant that is not acceptable.
function(kelmor_check_build_constants build_time commit_hash manifest_url)
  if(NOT build_time MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9][0-9]:[0-9][0-9]:[0-9][0-9]Z$")
    message(FATAL_ERROR "KELMOR_BUILD_TIME must read YYYY-MM-DDTHH:MM:SSZ (UTC), not \"${build_time}\"")
  endif()

  string(REPEAT "[0-9a-f]" 40 revision_pattern)
  if(NOT commit_hash MATCHES "^${revision_pattern}$")
    message(FATAL_ERROR "KELMOR_COMMIT_HASH must be 40 lower-case hexadecimal digits, not \"${commit_hash}\"")
  endif()

  # Plain http would let anyone on the path choose what the bootstrap installs; only a server on
  # this machine (the loopback content backend of a local build) may be reached that way.
  if(manifest_url MATCHES "^https://[^/]+/")
  elseif(manifest_url MATCHES "^http://(127\\.[0-9]+\\.[0-9]+\\.[0-9]+|localhost|\\[::1\\])(:[0-9]+)?/")
  elseif(manifest_url MATCHES "^http://")
    message(FATAL_ERROR "KELMOR_UPDATE_MANIFEST_URL may use plain http only for a loopback host: \"${manifest_url}\"")
  else()
    message(FATAL_ERROR "KELMOR_UPDATE_MANIFEST_URL must be an https address: \"${manifest_url}\"")
  endif()
endfunction()

# The texts become C string literals and compile definitions, so none may hold a quote, a
# backslash, a list separator or a control character.
function(kelmor_check_build_text name value)
  string(ASCII 1 first_control)
  string(ASCII 31 last_control)
  if(value MATCHES "[\"\\\\;]" OR value MATCHES "[${first_control}-${last_control}]")
    message(FATAL_ERROR "${name} must not hold quotes, backslashes, semicolons or control characters")
  endif()
endfunction()
