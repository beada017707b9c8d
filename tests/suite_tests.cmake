# Read by CTest before it runs anything: one test per GoogleTest suite of a
# program, named after both (test_host/HostPorts: suites of two programs may
# share a name), that runs the suite's cases in turn in one process. Starting a
# process under the sanitizers costs more than most cases; the output names a
# failing case, and a case that crashes ends the rest of its suite with it.
# The program's own file, read first, sets `program`, `working_dir`, `label`,
# `suite_labels` (suite=label for the suites labelled otherwise), `properties` and
# `list_file`; the suites are listed again whenever the program, that file or this
# one is newer than the list. A missing program, and a suite labelled but missing,
# each stand as a test that fails.
get_filename_component(_name "${program}" NAME)
if(NOT EXISTS "${program}")
  add_test(${_name}_NOT_BUILT ${_name}_NOT_BUILT)
  set_tests_properties(${_name}_NOT_BUILT PROPERTIES LABELS ${label})
  return()
endif()

if(NOT EXISTS "${list_file}" OR NOT "${list_file}" IS_NEWER_THAN "${program}"
   OR NOT "${list_file}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}"
   OR NOT "${list_file}" IS_NEWER_THAN "${CMAKE_PARENT_LIST_FILE}")
  execute_process(COMMAND "${program}" --gtest_list_tests
    WORKING_DIRECTORY "${working_dir}" TIMEOUT 300
    OUTPUT_VARIABLE _listing RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "${program} --gtest_list_tests failed (${_result}):\n${_listing}")
  endif()
  # A suite's line is its name and a dot, then perhaps "  # TypeParam = ...";
  # its cases follow, indented.
  string(REPLACE "\n" ";" _lines "${_listing}")
  set(_tests "")
  set(_suites "")
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^([^ ]+)\\.( |$)")
      set(_suite "${CMAKE_MATCH_1}")
      list(APPEND _suites "${_suite}")
      set(_label ${label})
      foreach(_entry IN LISTS suite_labels)
        string(REGEX MATCH "^([^=]+)=(.+)$" _ "${_entry}")
        if(CMAKE_MATCH_1 STREQUAL _suite)
          set(_label ${CMAKE_MATCH_2})
        endif()
      endforeach()
      string(APPEND _tests "add_test([==[${_name}/${_suite}]==] [==[${program}]==] [==[--gtest_filter=${_suite}.*]==])\n"
        "set_tests_properties([==[${_name}/${_suite}]==] PROPERTIES WORKING_DIRECTORY [==[${working_dir}]==] LABELS ${_label} ${properties})\n")
    endif()
  endforeach()
  foreach(_entry IN LISTS suite_labels)
    string(REGEX MATCH "^([^=]+)=(.+)$" _ "${_entry}")
    list(FIND _suites "${CMAKE_MATCH_1}" _at)
    if(_at EQUAL -1)
      set(_missing "${_name}/${CMAKE_MATCH_1}_LABELLED_BUT_NOT_FOUND")
      string(APPEND _tests "add_test([==[${_missing}]==] [==[${_missing}]==])\n"
        "set_tests_properties([==[${_missing}]==] PROPERTIES LABELS ${CMAKE_MATCH_2})\n")
    endif()
  endforeach()
  file(WRITE "${list_file}" "${_tests}")
endif()
include("${list_file}")
