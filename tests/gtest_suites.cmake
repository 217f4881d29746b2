# Writes a ctest file that runs the GoogleTest suites of a test binary in at
# most PROCESSES processes, run after the binary is linked:
#
#   cmake -D BINARY=… -D OUTPUT=… -D PREFIX=… -D LABEL=… -D PROCESSES=…
#         [-D ENVIRONMENT=NAME=VALUE|…] -P gtest_suites.cmake
#
# A sanitizer binary takes about a second of CPU to start and end (its
# globals are registered, the parameterised cases' values built, and the
# leak check scans the heap at exit), longer than most suites take to run:
# with a process per suite, the starts were most of the sanitizer tree's test
# time. So each ctest test runs a few neighbouring suites, dealt out by their
# number of cases so that the processes take about as long. Its name lists
# them (`ctest -R Tallywick` still finds a suite), and a failure or a hang
# names its case in the output ctest shows: the failed case's lines, or the
# last case begun.
execute_process(COMMAND "${BINARY}" --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${BINARY} --gtest_list_tests failed (${status}):\n${errors}${listing}")
endif()

string(REPLACE "|" ";" ENVIRONMENT "${ENVIRONMENT}")

# Suites stand at the start of a line, ending in a dot; their cases follow, indented.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(total 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(cases_${suite} 0)
  elseif(line MATCHES "^  [^ ]" AND DEFINED suite)
    math(EXPR cases_${suite} "${cases_${suite}} + 1")
    math(EXPR total "${total} + 1")
  endif()
endforeach()
if(NOT suites OR total EQUAL 0)
  message(FATAL_ERROR "${BINARY} listed no test suites:\n${listing}")
endif()
if(NOT PROCESSES GREATER 0)
  set(PROCESSES 1)
endif()

# A suite goes to the process in whose share of the cases its middle falls,
# in the order the binary lists them.
set(groups "")
set(before 0)
foreach(suite IN LISTS suites)
  math(EXPR group "((2 * ${before} + ${cases_${suite}}) * ${PROCESSES}) / (2 * ${total})")
  if(group GREATER_EQUAL PROCESSES)
    math(EXPR group "${PROCESSES} - 1")
  endif()
  list(APPEND group_${group} "${suite}")
  list(APPEND groups ${group})
  math(EXPR before "${before} + ${cases_${suite}}")
endforeach()
list(REMOVE_DUPLICATES groups)

set(script "")
foreach(group IN LISTS groups)
  list(JOIN group_${group} "," names)
  set(name "${PREFIX}${names}")
  list(TRANSFORM group_${group} APPEND ".*")
  list(JOIN group_${group} ":" filter)
  string(APPEND script "add_test([==[${name}]==] [==[${BINARY}]==] [==[--gtest_filter=${filter}]==])\n")
  string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES LABELS [==[${LABEL}]==]")
  if(ENVIRONMENT)
    string(APPEND script " ENVIRONMENT [==[${ENVIRONMENT}]==]")
  endif()
  string(APPEND script ")\n")
endforeach()
file(WRITE "${OUTPUT}" "${script}")
