cmake_minimum_required(VERSION 3.25)
# Runs qv_release_check on each row in a cmake process of its own (a refusal
# is a FATAL_ERROR) and compares refused or accepted with the row.
# The build's test keys, passed in.
if(NOT QV_TEST_EXCHANGE_KEY OR NOT QV_TEST_RELEASE_KEY)
  message(FATAL_ERROR "pass QV_TEST_EXCHANGE_KEY and QV_TEST_RELEASE_KEY")
endif()
set(test_key "${QV_TEST_EXCHANGE_KEY}")
set(good_key "production-key-for-this-test-0033")
set(cases
  "https entry, production key|https://entry.example|${good_key}|accepted"
  "scheme in capitals|HTTPS://entry.example/|${good_key}|accepted"
  "http entry|http://entry.example|${good_key}|refused"
  "the development entry|http://127.0.0.1:18080|${good_key}|refused"
  "https without a host|https://|${good_key}|refused"
  "no key|https://entry.example||refused"
  "the test key|https://entry.example|${test_key}|refused"
  "a short key|https://entry.example|short|refused")
set(failures 0)

# Runs one check line in a cmake process of its own and compares the outcome.
function(check_case name line want)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/release_check_case.cmake
    "include(${QV_SOURCE_DIR}/cmake/QvReleaseCheck.cmake)\n${line}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -P ${CMAKE_CURRENT_BINARY_DIR}/release_check_case.cmake
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc EQUAL 0)
    set(got accepted)
  else()
    set(got refused)
  endif()
  if(NOT got STREQUAL want)
    message(SEND_ERROR "${name}: ${got}, want ${want}")
    math(EXPR n "${failures} + 1")
    set(failures ${n} PARENT_SCOPE)
  endif()
endfunction()

foreach(row IN LISTS cases)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 name)
  list(GET fields 1 entry)
  list(GET fields 2 key)
  list(GET fields 3 want)
  check_case("${name}" "qv_release_check(\"${entry}\" \"${key}\" \"${test_key}\")" ${want})
endforeach()

# The updater's release key.
set(test_release_key "${QV_TEST_RELEASE_KEY}")
set(key_cases
  "a production key|sWu8F5x3SUo8zJlLGvQLBs0xNiC3SZt+Ud3U1Ja7X4s=|accepted"
  "no release key||refused"
  "the test release key|${test_release_key}|refused"
  "not Base64|sWu8F5x3SUo8zJlLGvQLBs0xNiC3SZt+Ud3U1Ja7X4s!|refused"
  "too short|sWu8F5x3SUo8zJlLGvQLBs0xNiC3SZt+Ud3U1Ja7X4=|refused")
foreach(row IN LISTS key_cases)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 name)
  list(GET fields 1 key)
  list(GET fields 2 want)
  check_case("${name}" "qv_release_key_check(\"${key}\" \"${test_release_key}\")" ${want})
endforeach()

# The project itself, configured as a release with the development defaults,
# stops at the check.
set(tree ${CMAKE_CURRENT_BINARY_DIR}/release_check_tree)
file(REMOVE_RECURSE ${tree})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${QV_SOURCE_DIR} -B ${tree} -DQV_RELEASE=ON
    -DBUILD_TESTING=OFF
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
file(REMOVE_RECURSE ${tree})
if(rc EQUAL 0 OR NOT err MATCHES "QV_RELEASE: QV_ENTRY_URL must be an https")
  message(SEND_ERROR "a release configure with the defaults was not refused: ${err}")
  math(EXPR failures "${failures} + 1")
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} release check case(s) failed")
endif()
