# Build helpers: libraries and executables are made from the files found in their folders, so
# adding a source, test, benchmark, tool or fuzz target needs no edit of a CMake file.

set(HALVORN_ROOT ${PROJECT_SOURCE_DIR})

# Compiler flags for every target of the project.
set(HALVORN_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(HALVORN_WERROR)
  list(APPEND HALVORN_WARNINGS -Werror)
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
  halvorn_apply_flags(${target})
endfunction()

function(halvorn_programs)
  if(EXISTS ${HALVORN_ROOT}/game/app/main.cpp)
    halvorn_executable(halvorn ${HALVORN_ROOT}/game/app/main.cpp)
    target_link_libraries(halvorn PRIVATE client)
  endif()
  if(EXISTS ${HALVORN_ROOT}/updater/main.cpp)
    halvorn_executable(updater ${HALVORN_ROOT}/updater/main.cpp)
    target_link_libraries(updater PRIVATE updater_core)
  endif()
endfunction()

set(HALVORN_TEST_ENV
    "SDL_VIDEODRIVER=offscreen" "SDL_AUDIODRIVER=dummy" "ALSOFT_DRIVERS=null"
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")

# halvorn_tests(dir lib [EXCLUDE subdir...]): one executable per tests/<dir>/**/*Test.cpp, linked
# with lib and the test support library; each TEST becomes a CTest test. Files named
# *ThreadTest.cpp carry the label "threaded" and are the only ones of the ThreadSanitizer build.
function(halvorn_tests dir lib)
  cmake_parse_arguments(T "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${HALVORN_ROOT}/tests/${dir}/*Test.cpp)
  foreach(e ${T_EXCLUDE})
    list(FILTER files EXCLUDE REGEX "^${HALVORN_ROOT}/tests/${dir}/${e}/")
  endforeach()
  foreach(f ${files})
    file(RELATIVE_PATH rel ${HALVORN_ROOT}/tests ${f})
    string(REGEX REPLACE "\\.cpp$" "" rel ${rel})
    string(REPLACE "/" "_" exe ${rel})
    set(labels unit)
    if(f MATCHES "ThreadTest\\.cpp$")
      set(labels threaded)
    elseif(HALVORN_THREADED_TESTS_ONLY)
      continue()
    endif()
    halvorn_executable(${exe} ${f})
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
    target_link_libraries(${exe} PRIVATE ${lib} halvorn_test_support GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_options(${exe} PRIVATE ${HALVORN_TEST_COMPILE_OPTIONS})
    target_precompile_headers(${exe} REUSE_FROM halvorn_test_support)
    set(work ${CMAKE_BINARY_DIR}/tests/work)
    file(MAKE_DIRECTORY ${work})
    # The environment goes through `env` as the test launcher: a list given as the ENVIRONMENT
    # property of discovered tests keeps only its first entry.
    set_target_properties(${exe} PROPERTIES CROSSCOMPILING_EMULATOR "env;${HALVORN_TEST_ENV}")
    gtest_discover_tests(${exe}
      TEST_PREFIX "${rel}/"
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      WORKING_DIRECTORY ${work}
      PROPERTIES TIMEOUT 120 LABELS "${labels}")
  endforeach()
endfunction()

# One benchmark program per bench/*Bench.cpp. The shared helpers of bench/support and the few test
# fixtures the benchmarks use are compiled once, into one library, with the project's own
# optimisation: the test support library is built at -O0, and its copies of inline functions (the
# network library's among them) would otherwise be the ones linked into a timed path.
set(HALVORN_BENCH_FIXTURES NetEventFixtures NetLoopback SoundSamples TempDir)
function(halvorn_benchmarks)
  file(GLOB support CONFIGURE_DEPENDS ${HALVORN_ROOT}/bench/support/*.cpp)
  foreach(f ${HALVORN_BENCH_FIXTURES})
    list(APPEND support ${HALVORN_ROOT}/tests/support/${f}.cpp)
  endforeach()
  add_library(halvorn_bench_support STATIC ${support})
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
      endif()
    endif()
  endforeach()
endfunction()

# One libFuzzer program per fuzz/*Fuzz.cpp; its seeds are in fuzz/corpus/<name>/.
function(halvorn_fuzz_targets)
  file(GLOB targets CONFIGURE_DEPENDS ${HALVORN_ROOT}/fuzz/*Fuzz.cpp)
  foreach(f ${targets})
    get_filename_component(name ${f} NAME_WE)
    halvorn_executable(${name} ${f})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    target_link_libraries(${name} PRIVATE halvorn_all)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  endforeach()
endfunction()
