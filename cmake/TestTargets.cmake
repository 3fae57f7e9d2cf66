# The project's test and fuzz targets.

# halden_test(NAME SOURCES... LIBS lib...) builds one GoogleTest binary and
# registers its cases with CTest. With HALDEN_TESTS off (the package build)
# the binary is left out of the default build and nothing is registered.
option(HALDEN_TESTS "Build and register the tests" ON)
function(halden_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  if(NOT HALDEN_TESTS)
    add_executable(${name} EXCLUDE_FROM_ALL ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${T_PROPERTIES})
endfunction()

# halden_fuzz(NAME SOURCES... LIBS lib... SEEDS folder [MAX_LEN bytes]
# [NO_LEAK_CHECK]) builds one libFuzzer target in the fuzz tree and lists it
# in fuzz_targets.txt of the build tree, which scripts/fuzz.sh runs: name,
# seed folder, the longest input (4096 bytes unless given) and whether leaks
# are looked for (not for targets over Qt, whose process-wide caches outlive
# every input and would read as leaks).
function(halden_fuzz name)
  cmake_parse_arguments(F "NO_LEAK_CHECK" "SEEDS;MAX_LEN" "SOURCES;LIBS" ${ARGN})
  if(NOT F_MAX_LEN)
    set(F_MAX_LEN 4096)
  endif()
  if(F_NO_LEAK_CHECK)
    set(leaks 0)
  else()
    set(leaks 1)
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY HALDEN_FUZZ_TARGETS "${name} ${F_SEEDS} ${F_MAX_LEN} ${leaks}")
endfunction()
