cmake_minimum_required(VERSION 3.25)
# Fails when CTest names a test by its parameter's printed bytes or by an index alone: the name is all
# ctest's output tells of the case that failed. A parameterised suite needs a name generator (a
# typed one is named by its type).
#   cmake -DCTEST=<ctest> -DBUILD=<build folder> -P CheckNames.cmake

execute_process(COMMAND "${CTEST}" -N WORKING_DIRECTORY "${BUILD}"
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "ctest -N failed (${result}):\n${errors}")
endif()

string(REGEX MATCHALL "Test +#[0-9]+: [^\n]*" entries "${listing}")
list(LENGTH entries count)
if(count EQUAL 0)
    message(FATAL_ERROR "ctest -N listed no tests in ${BUILD}")
endif()
set(unreadable "")
foreach(entry IN LISTS entries)
    string(REGEX REPLACE "^Test +#[0-9]+: " "" name "${entry}")
    if(name MATCHES "#|GetParam|TypeParam|-byte object|/[0-9]+$|<[0-9]+>$")
        string(APPEND unreadable "\n  ${name}")
    endif()
endforeach()
if(unreadable)
    message(FATAL_ERROR "Tests named by a printed parameter or an index:${unreadable}")
endif()
message(STATUS "${count} test names read well")
