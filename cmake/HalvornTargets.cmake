# Build helpers: libraries and executables are made from the files found in their folders, so
# adding a source, test, benchmark, tool or fuzz target needs no edit of a CMake file.

set(HALVORN_ROOT ${PROJECT_SOURCE_DIR})

# Compiler flags for every target of the project.
set(HALVORN_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(HALVORN_WERROR)
  list(APPEND HALVORN_WARNINGS -Werror)
endif()
# In a batch every file but the first is an included file, where GCC warns about a class whose
# base or member is file-local: the ordinary pattern of a test fixture in an anonymous namespace.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND HALVORN_WARNINGS -Wno-subobject-linkage)
endif()

if(HALVORN_SANITIZE)
  add_compile_options(-fsanitize=${HALVORN_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${HALVORN_SANITIZE})
  if(HALVORN_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()
if(HALVORN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "HALVORN_FUZZ needs clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Test programs are compiled without optimisation; debug line tables stay for stack traces.
set(HALVORN_TEST_COMPILE_OPTIONS -O0)
# The fuzz targets need coverage counters in the code they fuzz, not in the test code: left out
# there, the test programs compile in two thirds of the time and run without the counting.
if(HALVORN_FUZZ)
  list(APPEND HALVORN_TEST_COMPILE_OPTIONS -fno-sanitize=fuzzer-no-link)
endif()

# Start-up of a program, which every test pays once (each test runs in a process of its own): the
# dynamic loader maps every shared library a program names (a few dozen; the platform layer opens
# SDL, curl and libsecret, another seventy with theirs, only when first used) and relocates the
# program itself. Each function and variable gets a section of its
# own, so that lld links only what a program reaches and names only the libraries that code calls
# (--as-needed); test programs are linked at a fixed address, which leaves the loader no
# relocations of their own to apply.
add_compile_options(-ffunction-sections -fdata-sections)
set(HALVORN_EXE_LINK_OPTIONS -fuse-ld=lld -Wl,--gc-sections -Wl,--as-needed)
# ThreadSanitizer's memory layout is made for position-independent programs.
if(NOT HALVORN_SANITIZE MATCHES "thread")
  set(HALVORN_TEST_LINK_OPTIONS -no-pie)
endif()

function(halvorn_apply_flags target)
  target_compile_options(${target} PRIVATE ${HALVORN_WARNINGS})
endfunction()

function(halvorn_glob out)
  set(all)
  foreach(d ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${HALVORN_ROOT}/${d}/*.cpp ${HALVORN_ROOT}/${d}/*.c)
    list(APPEND all ${found})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

function(halvorn_exclude var)
  set(list ${${var}})
  foreach(e ${ARGN})
    list(FILTER list EXCLUDE REGEX "^${HALVORN_ROOT}/${e}(/|$)")
  endforeach()
  set(${var} ${list} PARENT_SCOPE)
endfunction()

# halvorn_library(name DIRS dir... [EXCLUDE path...] [DEPS target...] [PRIVATE_DEPS target...])
# DEPS are the project's own libraries below this one; PRIVATE_DEPS are third-party libraries
# whose headers stay inside this library.
function(halvorn_library name)
  cmake_parse_arguments(L "" "" "DIRS;EXCLUDE;DEPS;PRIVATE_DEPS" ${ARGN})
  halvorn_glob(srcs ${L_DIRS})
  halvorn_exclude(srcs ${L_EXCLUDE})
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${HALVORN_ROOT})
    target_link_libraries(${name} PUBLIC ${L_DEPS} Threads::Threads PRIVATE ${L_PRIVATE_DEPS})
    halvorn_apply_flags(${name})
    halvorn_only_when_used(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${HALVORN_ROOT})
    target_link_libraries(${name} INTERFACE ${L_DEPS} Threads::Threads ${L_PRIVATE_DEPS})
  endif()
endfunction()

# Every executable of the project gets the tracking allocation operators.
function(halvorn_executable target)
  add_executable(${target} ${ARGN} $<TARGET_OBJECTS:halvorn_operators>)
  target_include_directories(${target} PRIVATE ${HALVORN_ROOT})
  target_link_options(${target} PRIVATE ${HALVORN_EXE_LINK_OPTIONS})
  halvorn_apply_flags(${target})
endfunction()

# The sanitizer builds build only what their tests and fuzz targets use: libraries, programs and
# tools are left out of "all" there and come in as something that is built needs them.
function(halvorn_only_when_used target)
  if(HALVORN_SANITIZE)
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL TRUE)
  endif()
endfunction()

function(halvorn_programs)
  if(EXISTS ${HALVORN_ROOT}/game/app/main.cpp)
    halvorn_executable(halvorn ${HALVORN_ROOT}/game/app/main.cpp)
    target_link_libraries(halvorn PRIVATE client)
    halvorn_only_when_used(halvorn)
  endif()
  if(EXISTS ${HALVORN_ROOT}/updater/main.cpp)
    halvorn_executable(updater ${HALVORN_ROOT}/updater/main.cpp)
    target_link_libraries(updater PRIVATE updater_core)
    halvorn_only_when_used(updater)
  endif()
endfunction()

# intercept_tls_get_addr=0: this compiler's sanitizer misreads the size of a thread-local block
# that glibc allocates late (libgnutls, loaded with libcurl, touches its thread-locals in its
# destructor at exit), and the leak check's tracer then crashes on the bogus range in about one run
# in three. The leak check still sees those blocks: they are heap blocks reached from the thread's
# own pointer table.
set(HALVORN_TEST_ENV
    "SDL_VIDEODRIVER=offscreen" "SDL_AUDIODRIVER=dummy" "ALSOFT_DRIVERS=null"
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0"
    "LSAN_OPTIONS=suppressions=${HALVORN_ROOT}/tests/lsan.supp"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")

# halvorn_tests(dir lib [EXCLUDE subdir...]): the tests of tests/<dir>/**/*Test.cpp, built into one
# test program <dir>_tests (slashes as underscores) linked with lib and the test support library:
# one link of the libraries for the folder instead of one per file. A file that compiles in a
# source another file of the folder also compiles in (`#include "tools/x/X.cpp"`) goes to a second
# program, <dir>_tests_2, and so on, so that no program holds a definition twice. CTest still lists
# every GoogleTest test on its own, under its file: "<file path below tests/, without .cpp>/<Suite>.<Test>"
# (cmake/HalvornTestDiscovery.cmake); the AddressSanitizer build lists a suite of a file instead. Files named *ThreadTest.cpp give the label "threaded" and
# are the only ones of the ThreadSanitizer build; the others give "unit".
function(halvorn_tests dir lib)
  cmake_parse_arguments(T "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${HALVORN_ROOT}/tests/${dir}/*Test.cpp)
  foreach(e ${T_EXCLUDE})
    list(FILTER files EXCLUDE REGEX "^${HALVORN_ROOT}/tests/${dir}/${e}/")
  endforeach()
  if(HALVORN_THREADED_TESTS_ONLY)
    list(FILTER files INCLUDE REGEX "ThreadTest\\.cpp$")
  endif()
  string(REPLACE "/" "_" base ${dir})
  set(programs)
  foreach(f ${files})
    # The sources this file compiles in; the file goes to the first program that holds none of them.
    file(STRINGS ${f} included REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\\.(cpp|c)\"")
    list(TRANSFORM included REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1")
    set(n 1)
    while(TRUE)
      set(clash FALSE)
      foreach(source ${included})
        if(source IN_LIST compiled_in_${n})
          set(clash TRUE)
        endif()
      endforeach()
      if(NOT clash)
        break()
      endif()
      math(EXPR n "${n} + 1")
    endwhile()
    list(APPEND compiled_in_${n} ${included})
    list(APPEND sources_${n} ${f})
    if(included)
      # A compiled-in tool source keeps its own file-local names: such a file is compiled alone.
      set_source_files_properties(${f} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
    if(NOT n IN_LIST programs)
      list(APPEND programs ${n})
    endif()
    file(RELATIVE_PATH rel ${HALVORN_ROOT}/tests ${f})
    string(REGEX REPLACE "\\.cpp$" "" rel ${rel})
    set(program ${base}_tests)
    if(n GREATER 1)
      set(program ${base}_tests_${n})
    endif()
    set_property(GLOBAL PROPERTY HALVORN_TEST_PROGRAM_OF_${rel} ${program})
    list(APPEND aliases_${n} ${rel})
  endforeach()
  foreach(n ${programs})
    set(program ${base}_tests)
    if(n GREATER 1)
      set(program ${base}_tests_${n})
    endif()
    halvorn_test_program(${program} ${lib} ${sources_${n}})
    # Each file's name as a target (path with underscores, e.g. net_game_GameConnectionTest)
    # builds the program that holds it.
    foreach(rel ${aliases_${n}})
      string(REPLACE "/" "_" alias ${rel})
      if(NOT TARGET ${alias})
        add_custom_target(${alias})
        add_dependencies(${alias} ${program})
      endif()
    endforeach()
  endforeach()
endfunction()

# One test program from the given test files, its tests listed to CTest when CTest starts.
function(halvorn_test_program program lib)
  halvorn_executable(${program} ${ARGN})
  set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  target_link_libraries(${program} PRIVATE ${lib} halvorn_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_options(${program} PRIVATE ${HALVORN_TEST_COMPILE_OPTIONS})
  target_link_options(${program} PRIVATE ${HALVORN_TEST_LINK_OPTIONS})
  target_precompile_headers(${program} REUSE_FROM halvorn_test_support)
  set(work ${CMAKE_BINARY_DIR}/tests/work)
  file(MAKE_DIRECTORY ${work})
  # The environment goes through `env` as the test launcher.
  set(launcher env ${HALVORN_TEST_ENV})
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${program})
  set(args)
  foreach(arg IN LISTS launcher)
    string(APPEND args " [==[${arg}]==]")
  endforeach()
  # Under AddressSanitizer starting a test program costs more than most tests: there CTest runs a
  # test suite per process (GoogleTest's output names each test).
  set(per_suite "")
  if(HALVORN_SANITIZE MATCHES "address")
    set(per_suite " PER_SUITE")
  endif()
  string(CONCAT content
    "set(exe [==[$<TARGET_FILE:${program}>]==])\n"
    "set(tests [==[${base}_tests.cmake]==])\n"
    "set(discovery [==[${HALVORN_ROOT}/cmake/HalvornTestDiscovery.cmake]==])\n"
    "if(EXISTS \"\${exe}\")\n"
    "  if(NOT EXISTS \"\${tests}\" OR NOT \"\${tests}\" IS_NEWER_THAN \"\${exe}\"\n"
    "     OR NOT \"\${tests}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\"\n"
    "     OR NOT \"\${tests}\" IS_NEWER_THAN \"\${discovery}\")\n"
    "    include(\"\${discovery}\")\n"
    "    halvorn_discover_tests(PROGRAM \"\${exe}\" LAUNCHER${args}\n"
    "      WORKING_DIR [==[${work}]==] TESTS_ROOT [==[${HALVORN_ROOT}/tests]==]\n"
    "      BUILD_DIR [==[${CMAKE_BINARY_DIR}]==] TIMEOUT 120 DISCOVERY_TIMEOUT 60 OUT \"\${tests}\"${per_suite})\n"
    "  endif()\n"
    "  include(\"\${tests}\")\n"
    "else()\n"
    "  add_test(${program}_NOT_BUILT ${program}_NOT_BUILT)\n"
    "endif()\n")
  file(GENERATE OUTPUT ${base}_include.cmake CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()

# halvorn_test_runs(file MACRO program [MACRO program...]): the test file (path below tests/,
# without .cpp) runs the given programs: each MACRO holds a program's path in that file, and the
# file's test program is built after them. Skipped where the file or a program is not in the build.
function(halvorn_test_runs file)
  get_property(program GLOBAL PROPERTY HALVORN_TEST_PROGRAM_OF_${file})
  if(NOT program)
    return()
  endif()
  set(definitions)
  set(targets)
  while(ARGN)
    list(POP_FRONT ARGN macro target)
    if(NOT TARGET ${target})
      return()
    endif()
    list(APPEND definitions "${macro}=\"$<TARGET_FILE:${target}>\"")
    list(APPEND targets ${target})
  endwhile()
  set_property(SOURCE ${HALVORN_ROOT}/tests/${file}.cpp APPEND PROPERTY COMPILE_DEFINITIONS ${definitions})
  add_dependencies(${program} ${targets})
endfunction()

# One benchmark program per bench/*Bench.cpp. The shared helpers of bench/support and the few test
# fixtures the benchmarks use are compiled once, into one library, with the project's own
# optimisation: the test support library is built at -O0, and its copies of inline functions (the
# network library's among them) would otherwise be the ones linked into a timed path.
# Each program is also a test (label "bench"): its short run (HALVORN_BENCH_SHORT), every benchmark
# once for a moment, which fails when a ratio pair can no longer be matched. Its figures are not
# judged there: the test command runs beside other work.
set(HALVORN_BENCH_FIXTURES LocalHttpServer NetEventFixtures NetLoopback SoundSamples TempDir UpdateInstallation
    SurfacePicture ChildProgram client/ClientRoad client/SampleInstallation)
function(halvorn_benchmarks)
  file(GLOB support CONFIGURE_DEPENDS ${HALVORN_ROOT}/bench/support/*.cpp)
  foreach(f ${HALVORN_BENCH_FIXTURES})
    list(APPEND support ${HALVORN_ROOT}/tests/support/${f}.cpp)
  endforeach()
  add_library(halvorn_bench_support STATIC ${support})
  set_source_files_properties(${HALVORN_ROOT}/tests/support/SurfacePicture.cpp PROPERTIES COMPILE_DEFINITIONS
                              "HALVORN_SCREENSHOT_FOLDER=\"${CMAKE_BINARY_DIR}/screenshots\"")
  target_include_directories(halvorn_bench_support PUBLIC ${HALVORN_ROOT})
  # The fixtures report set-up failures through GoogleTest's checks.
  target_link_libraries(halvorn_bench_support PUBLIC halvorn_all benchmark::benchmark GTest::gtest)
  halvorn_apply_flags(halvorn_bench_support)
  file(GLOB benches CONFIGURE_DEPENDS ${HALVORN_ROOT}/bench/*Bench.cpp)
  foreach(f ${benches})
    get_filename_component(name ${f} NAME_WE)
    halvorn_executable(${name} ${f})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    target_link_libraries(${name} PRIVATE halvorn_bench_support)
    add_test(NAME bench/${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests/work)
    set_tests_properties(bench/${name} PROPERTIES ENVIRONMENT "${HALVORN_TEST_ENV};HALVORN_BENCH_SHORT=1"
                                                  LABELS bench TIMEOUT 300)
  endforeach()
endfunction()

# One program per folder of tools/, named after the folder. A tool whose body is a library of its
# own (<name>_core, made in the top CMakeLists.txt) is built from its main.cpp alone.
function(halvorn_tools)
  file(GLOB dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${HALVORN_ROOT}/tools/*)
  foreach(d ${dirs})
    if(IS_DIRECTORY ${d})
      get_filename_component(name ${d} NAME)
      file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${d}/*.cpp)
      if(TARGET ${name}_core)
        set(srcs ${d}/main.cpp)
      endif()
      if(srcs)
        halvorn_executable(${name} ${srcs})
        set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
        target_link_libraries(${name} PRIVATE halvorn_all)
        halvorn_only_when_used(${name})
      endif()
    endif()
  endforeach()
endfunction()

# Every fuzz/*Fuzz.cpp goes into one libFuzzer program, fuzz/halvorn_fuzz: one compile of the
# headers per batch of files and one link, instead of one of each per target. Each target is still
# run as fuzz/<name> (its seeds in fuzz/corpus/<name>/): a link to the program, which runs the
# target named by the name it was started as. Each name is also a build target that makes its link
# (with `ln`: a start of cmake for each of fifty links costs seconds).
function(halvorn_fuzz_targets)
  file(GLOB targets CONFIGURE_DEPENDS ${HALVORN_ROOT}/fuzz/*Fuzz.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${HALVORN_ROOT}/fuzz/support/*.cpp)
  set(dir ${CMAKE_BINARY_DIR}/fuzz)
  halvorn_executable(halvorn_fuzz ${support} ${targets})
  set_target_properties(halvorn_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${dir})
  target_link_libraries(halvorn_fuzz PRIVATE halvorn_all)
  target_link_options(halvorn_fuzz PRIVATE -fsanitize=fuzzer)
  foreach(f ${targets})
    get_filename_component(name ${f} NAME_WE)
    add_custom_command(OUTPUT ${dir}/${name}
      COMMAND ln -sf $<TARGET_FILE_NAME:halvorn_fuzz> ${dir}/${name}
      DEPENDS halvorn_fuzz VERBATIM)
    add_custom_target(${name} ALL DEPENDS ${dir}/${name})
  endforeach()
endfunction()
