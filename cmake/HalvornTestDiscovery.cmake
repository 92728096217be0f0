# Run by CTest (through the test program's include file) before it lists or runs tests: asks one
# test program, which holds the tests of many test files, for its GoogleTest tests and writes one
# CTest test per GoogleTest test, named "<test file path below tests/, without .cpp>/<name>" with
# the name as GoogleTest's own CMake discovery forms it. The text listing gives the names, the
# JSON listing (same order) the file each test is defined in.
# With PER_SUITE it writes one CTest test per test suite of a file instead, named
# "<test file path>/<suite>", which runs the suite's tests in one process: the sanitizer build's
# form, where starting a process costs more than most tests (its output names each test).
#
# halvorn_discover_tests(PROGRAM exe LAUNCHER list WORKING_DIR dir TESTS_ROOT dir BUILD_DIR dir
#                        TIMEOUT seconds DISCOVERY_TIMEOUT seconds OUT file [PER_SUITE])

# A CMake argument that stays one argument, whatever it holds.
function(_halvorn_quote out value)
  if(value MATCHES "[^-./:a-zA-Z0-9_=]" OR value STREQUAL "")
    set(guard "=")
    while(value MATCHES "]${guard}]")
      string(APPEND guard "=")
    endwhile()
    set(value "[${guard}[${value}]${guard}]")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# The test file of a test, from the path GoogleTest recorded: absolute, or relative to the build
# folder (the compiler cache rewrites paths below its base folder to relative ones).
function(_halvorn_test_file out path tests_root build_dir)
  string(REPLACE "\\/" "/" path "${path}")
  string(REPLACE "\\\\" "\\" path "${path}")
  if(NOT IS_ABSOLUTE "${path}")
    set(path "${build_dir}/${path}")
  endif()
  cmake_path(NORMAL_PATH path)
  string(LENGTH "${tests_root}/" root_length)
  string(SUBSTRING "${path}" 0 ${root_length} head)
  if(NOT head STREQUAL "${tests_root}/" OR NOT path MATCHES "\\.cpp$")
    message(FATAL_ERROR "A test is defined outside a test file below ${tests_root}: ${path}")
  endif()
  string(SUBSTRING "${path}" ${root_length} -1 rel)
  string(REGEX REPLACE "\\.cpp$" "" rel "${rel}")
  set(${out} "${rel}" PARENT_SCOPE)
endfunction()

# The add_test and properties of one CTest test of the test file `rel`: the command runs the
# program with `filter` (and `extra` arguments after it).
function(_halvorn_emit_test out name rel filter timeout extra_properties)
  set(labels unit)
  if(rel MATCHES "ThreadTest$")
    set(labels threaded)
  endif()
  # A road runs the whole client through a game on the real clock: a minute or more, and longer
  # while the other tests share the cores.
  # Two roads side by side slow each other's frames, and a road's hand plays by the real clock:
  # roads take turns (one lock), while the other tests run beside them. A flood road has no hand
  # (it measures the client's memory under a server's flood) and runs beside the others.
  # Roads start first (a high cost), so that their turns run beside the short tests instead of
  # one after another once those are done.
  set(lock "")
  set(cost "")
  if(rel MATCHES "RoadTest$")
    set(timeout 600)
    set(cost "COST 1000 ")
    if(NOT rel MATCHES "FloodRoadTest$")
      set(lock "RESOURCE_LOCK real-clock-road ")
    endif()
  endif()
  # A road through the X server plays by what it sees on the screen, and the client's software
  # GL draws on more than one thread: it gets two of CTest's slots, so a loaded run still shows
  # it pictures often enough to aim by.
  set(processors 1)
  if(rel MATCHES "ClientX[A-Za-z]*RoadTest$")
    set(processors 2)
  endif()

  _halvorn_quote(qname "${name}")
  set(command "")
  foreach(arg IN LISTS D_LAUNCHER ITEMS "${D_PROGRAM}" "${filter}" ${ARGN})
    _halvorn_quote(qarg "${arg}")
    string(APPEND command " ${qarg}")
  endforeach()
  _halvorn_quote(qdir "${D_WORKING_DIR}")
  set(script "add_test(${qname}${command})\n")
  string(APPEND script "set_tests_properties(${qname} PROPERTIES WORKING_DIRECTORY ${qdir} ${extra_properties}"
                       "TIMEOUT ${timeout} PROCESSORS ${processors} ${cost}${lock}LABELS ${labels})\n")
  set(${out} "${script}" PARENT_SCOPE)
endfunction()

function(halvorn_discover_tests)
  cmake_parse_arguments(D "PER_SUITE" "PROGRAM;WORKING_DIR;TESTS_ROOT;BUILD_DIR;TIMEOUT;DISCOVERY_TIMEOUT;OUT"
                        "LAUNCHER" ${ARGN})
  set(json "${D_OUT}.json")
  file(REMOVE "${json}")
  execute_process(
    COMMAND ${D_LAUNCHER} "${D_PROGRAM}" --gtest_list_tests "--gtest_output=json:${json}"
    WORKING_DIRECTORY "${D_WORKING_DIR}"
    TIMEOUT ${D_DISCOVERY_TIMEOUT}
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT EXISTS "${json}")
    message(FATAL_ERROR "Listing the tests of ${D_PROGRAM} failed (${result}):\n${listing}\n${errors}")
  endif()

  # The JSON listing: every test's name is followed by its "file"; suites have no "file".
  file(STRINGS "${json}" json_lines REGEX "^ *\"(name|file)\": \"")
  set(json_names)
  set(json_files)
  set(last_name)
  foreach(line IN LISTS json_lines)
    if(line MATCHES "^ *\"name\": \"(.*)\",?$")
      set(last_name "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^ *\"file\": \"(.*)\",?$")
      string(REPLACE "\\/" "/" name "${last_name}")
      list(APPEND json_names "${name}")
      list(APPEND json_files "${CMAKE_MATCH_1}")
    endif()
  endforeach()

  # The text listing, read as GoogleTest's CMake discovery reads it, so that every name is the one
  # a program per test file got: typed suites become "Suite.Test<Type>", value parameters
  # "Test/<printed value>", and "DISABLED_" goes from the name (the test is marked disabled).
  string(REPLACE "[" "<halvorn-open>" listing "${listing}")
  string(REPLACE "]" "<halvorn-close>" listing "${listing}")
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" listing "${listing}")
  set(script "")
  set(index 0)
  list(LENGTH json_names json_count)
  foreach(line IN LISTS listing)
    if(line STREQUAL "" OR line MATCHES "^Running main\\(\\) from ")
      continue()
    endif()
    if(NOT line MATCHES "^  ")
      string(REGEX REPLACE "\\.( *#.*)?$" "" suite "${line}")
      set(type_parameter "")
      set(typed FALSE)
      if(line MATCHES "#")
        string(REGEX REPLACE "/.*" "" pretty_suite "${line}")
        string(REGEX REPLACE ".*/[0-9]+[ .#]+TypeParam = (.*)" "\\1" type_parameter "${line}")
        set(typed TRUE)
      else()
        set(pretty_suite "${suite}")
      endif()
      string(REGEX REPLACE "^DISABLED_" "" pretty_suite "${pretty_suite}")
      continue()
    endif()
    string(STRIP "${line}" test)
    if(test MATCHES "#")
      string(REGEX REPLACE "/[0-9]+[ #]+GetParam\\(\\) = " "/" pretty_test "${test}")
    else()
      set(pretty_test "${test}")
    endif()
    string(REGEX REPLACE "^DISABLED_" "" pretty_test "${pretty_test}")
    string(REGEX REPLACE " +#.*" "" test "${test}")

    if(index GREATER_EQUAL json_count)
      message(FATAL_ERROR "${D_PROGRAM}: the JSON listing has fewer tests than the text listing")
    endif()
    list(GET json_names ${index} json_name)
    list(GET json_files ${index} json_file)
    math(EXPR index "${index} + 1")
    string(REPLACE "<halvorn-open>" "[" plain_test "${test}")
    string(REPLACE "<halvorn-close>" "]" plain_test "${plain_test}")
    if(NOT json_name STREQUAL plain_test)
      message(FATAL_ERROR "${D_PROGRAM}: the listings disagree at test ${index} (${json_name}, ${plain_test})")
    endif()
    _halvorn_test_file(rel "${json_file}" "${D_TESTS_ROOT}" "${D_BUILD_DIR}")

    set(entry "${suite}.${test}")
    if(typed)
      set(name "${rel}/${pretty_suite}.${pretty_test}<${type_parameter}>")
    else()
      set(name "${rel}/${pretty_suite}.${pretty_test}")
    endif()
    foreach(var name entry pretty_suite)
      string(REPLACE "<halvorn-open>" "[" ${var} "${${var}}")
      string(REPLACE "<halvorn-close>" "]" ${var} "${${var}}")
    endforeach()
    set(disabled FALSE)
    if(suite MATCHES "^DISABLED_" OR test MATCHES "^DISABLED_")
      set(disabled TRUE)
    endif()

    if(D_PER_SUITE)
      # A disabled test stays out of its suite's run.
      if(disabled)
        continue()
      endif()
      set(key "${rel}/${pretty_suite}")
      list(FIND suite_keys "${key}" position)
      if(position EQUAL -1)
        list(LENGTH suite_keys position)
        list(APPEND suite_keys "${key}")
        set(suite_rel_${position} "${rel}")
        set(suite_filter_${position} "${entry}")
      else()
        string(APPEND suite_filter_${position} ":${entry}")
      endif()
      continue()
    endif()

    set(extra "SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==] ")
    _halvorn_emit_test(test_script "${name}" "${rel}" "--gtest_filter=${entry}" ${D_TIMEOUT} "${extra}"
                       --gtest_also_run_disabled_tests)
    string(APPEND script "${test_script}")
    if(disabled)
      _halvorn_quote(qname "${name}")
      string(APPEND script "set_tests_properties(${qname} PROPERTIES DISABLED TRUE)\n")
    endif()
  endforeach()
  if(NOT index EQUAL json_count)
    message(FATAL_ERROR "${D_PROGRAM}: the JSON listing has more tests than the text listing")
  endif()
  # A suite runs its tests one after another: it gets the time of a road.
  set(position 0)
  foreach(key IN LISTS suite_keys)
    _halvorn_emit_test(test_script "${key}" "${suite_rel_${position}}" "--gtest_filter=${suite_filter_${position}}"
                       600 "")
    string(APPEND script "${test_script}")
    math(EXPR position "${position} + 1")
  endforeach()
  file(WRITE "${D_OUT}" "${script}")
endfunction()
