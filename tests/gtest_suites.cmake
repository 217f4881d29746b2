# Writes a ctest file with one test per GoogleTest suite of a test binary,
# run after the binary is linked:
#
#   cmake -D BINARY=… -D OUTPUT=… -D PREFIX=… -D LABEL=… [-D ENVIRONMENT=NAME=VALUE|…] -P gtest_suites.cmake
#
# A process per suite rather than per case: a sanitizer binary takes most of
# a second to start, longer than most of its cases take to run.
execute_process(COMMAND "${BINARY}" --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${BINARY} --gtest_list_tests failed (${status}):\n${errors}${listing}")
endif()

string(REPLACE "|" ";" ENVIRONMENT "${ENVIRONMENT}")

# Suites stand at the start of a line, ending in a dot; their cases follow, indented.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    set(name "${PREFIX}${suite}")
    string(APPEND script "add_test([==[${name}]==] [==[${BINARY}]==] [==[--gtest_filter=${suite}.*]==])\n")
    string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES LABELS [==[${LABEL}]==]")
    if(ENVIRONMENT)
      string(APPEND script " ENVIRONMENT [==[${ENVIRONMENT}]==]")
    endif()
    string(APPEND script ")\n")
  endif()
endforeach()
if(script STREQUAL "")
  message(FATAL_ERROR "${BINARY} listed no test suites:\n${listing}")
endif()
file(WRITE "${OUTPUT}" "${script}")
