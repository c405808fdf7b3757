# The build `make run` makes: configured for the program alone with GoogleTest and Google Benchmark
# out of reach, it still configures and has no test or benchmark to build; and the packages it
# installs hold nothing only the tests use.
#   cmake -DSOURCE=<source tree> -DBUILD=<scratch folder> -P ProgramOnly.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${BUILD}")
execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${BUILD}" -G Ninja -DORLAVO_BUILD_TESTS=OFF
        -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "The program alone does not configure without GoogleTest:\n${output}")
endif()
execute_process(COMMAND ninja -C "${BUILD}" -t targets all
    RESULT_VARIABLE status OUTPUT_VARIABLE targets ERROR_VARIABLE targets)
file(REMOVE_RECURSE "${BUILD}")
if(NOT status EQUAL 0)
    message(FATAL_ERROR "ninja lists no targets:\n${targets}")
endif()
# Target names only, without the scratch folder's own path.
string(REPLACE "${BUILD}/" "" targets "${targets}")
foreach(wanted "bin/Orlavo:" "libOrlavoWindow.so:")
    string(FIND "${targets}" "${wanted}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "The program alone does not build ${wanted}\n${targets}")
    endif()
endforeach()
string(REGEX MATCHALL "[^\n]*(tests|bench|gtest|gmock)[^\n]*" unwanted "${targets}")
if(unwanted)
    message(FATAL_ERROR "The program alone builds tests or benchmarks:\n${unwanted}")
endif()

file(STRINGS "${SOURCE}/scripts/packages-run.txt" run REGEX "^[^#]")
file(STRINGS "${SOURCE}/scripts/packages-test.txt" test REGEX "^[^#]")
foreach(package IN LISTS test)
    if(package IN_LIST run)
        message(FATAL_ERROR "${package} is on both package lists")
    endif()
endforeach()
foreach(tool xvfb openbox tint2 xdotool imagemagick clang gtest gmock benchmark evolution-data-server
        dbus-daemon desktop-file-utils)
    if(run MATCHES "(^|;)[^;]*${tool}")
        message(FATAL_ERROR "The packages for running hold one only the tests use: ${tool} (${run})")
    endif()
endforeach()
