# Helpers shared by every folder. Sources are collected per folder so that a
# new file needs no edit of a CMakeLists.txt.

# tarnel_library(NAME DIRS d1 d2 ... [DEPS lib ...])
# A static library from the *.cpp files directly inside the given folders
# (relative to the current source dir). With no sources yet it is an
# INTERFACE library, so dependants still configure.
function(tarnel_library name)
  cmake_parse_arguments(A "" "" "DIRS;DEPS" ${ARGN})
  set(srcs)
  foreach(d IN LISTS A_DIRS)
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.c)
    list(APPEND srcs ${s})
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
endfunction()

# What every test sees: the shared folder, the built programs, and SDL's
# headless drivers.
set(TARNEL_TEST_LABELS unit)
set(TARNEL_TEST_ENV "TARNEL_SHARED=${TARNEL_SHARED_DIR};TARNEL_BIN=${CMAKE_BINARY_DIR}/bin;SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")

# tarnel_add_test(NAME SOURCES ... LIBS ...): a GoogleTest executable whose
# tests CTest discovers when it runs them (not at build time, so sanitizer
# builds do not run code while linking). Its tests carry the labels in
# TARNEL_TEST_LABELS ("unit" unless a folder says otherwise; "e2e" for the
# end-to-end folders, "long" for whole-session runs that take minutes).
function(tarnel_add_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT TARNEL_TESTS)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} tarnel_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  # The environment is set by a script that runs after discovery: a list
  # passed through gtest_discover_tests' PROPERTIES loses all but its first
  # entry.
  # Long runs start first, so the rest of the suite runs beside them, and
  # get a time limit of their own: five whole games take about five minutes,
  # which the presets' default limit would cut on a slower machine.
  set(cost 1)
  set(limit "")
  if("long" IN_LIST TARNEL_TEST_LABELS)
    set(cost 1000)
    set(limit " TIMEOUT 1200")
  endif()
  set(envfile ${CMAKE_CURRENT_BINARY_DIR}/${name}_env.cmake)
  file(WRITE ${envfile}
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT \"${TARNEL_TEST_ENV}\"\n"
    "    LABELS \"${TARNEL_TEST_LABELS}\" COST ${cost}${limit})\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${envfile})
endfunction()

# tarnel_add_fuzzer(NAME SOURCES ... LIBS ... [ITERATIONS n]): with TARNEL_FUZZ a libFuzzer
# binary; otherwise the same entry point linked with a small driver that
# replays the target's kept corpus (corpus/NAME/ beside its CMakeLists.txt,
# when there is one) and pseudo-random inputs, registered as a test so the
# ordinary and the sanitizer builds exercise every fuzz target too. The
# random inputs (3000 unless ITERATIONS says) are fewer where an input is
# costly (a whole client per input): the kept corpus carries the depth.
function(tarnel_add_fuzzer name)
  cmake_parse_arguments(A "" "ITERATIONS" "SOURCES;LIBS" ${ARGN})
  if(NOT A_ITERATIONS)
    set(A_ITERATIONS 3000)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(TARNEL_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/fuzz_replay_main.cpp)
    if(TARNEL_TESTS)
      set(corpus)
      if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
        set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
      endif()
      add_test(NAME fuzz_replay.${name} COMMAND ${name} --check-reset --iterations ${A_ITERATIONS} ${corpus})
      set_tests_properties(fuzz_replay.${name} PROPERTIES
        ENVIRONMENT "${TARNEL_TEST_ENV}")
    endif()
  endif()
endfunction()

# tarnel_add_bench(NAME SOURCES ... LIBS ...): a Google Benchmark binary
# (never run by CTest; figures are read by a person).
function(tarnel_add_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT TARNEL_BENCH OR NOT TARGET benchmark::benchmark)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# Adds every immediate subfolder of the current source dir that has a
# CMakeLists.txt.
function(tarnel_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(c IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${c} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${c}/CMakeLists.txt)
      add_subdirectory(${c})
    endif()
  endforeach()
endfunction()
