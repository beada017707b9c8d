# Read by CTest before it runs anything: one test per GoogleTest suite of a
# program, named after both (test_host/HostPorts: suites of two programs may
# share a name), that runs the suite's cases in turn in one process. Starting a
# process under the sanitizers costs more than most cases; the output names a
# failing case, and a case that crashes ends the rest of its suite with it.
# The program's own file, read first, sets `program`, `working_dir`, `properties`
# and `list_file`; the suites are listed again whenever the program, that file or
# this one is newer than the list.
get_filename_component(_name "${program}" NAME)
if(NOT EXISTS "${program}")
  add_test(${_name}_NOT_BUILT ${_name}_NOT_BUILT)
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
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^([^ ]+)\\.( |$)")
      set(_suite "${CMAKE_MATCH_1}")
      string(APPEND _tests "add_test([==[${_name}/${_suite}]==] [==[${program}]==] [==[--gtest_filter=${_suite}.*]==])\n"
        "set_tests_properties([==[${_name}/${_suite}]==] PROPERTIES WORKING_DIRECTORY [==[${working_dir}]==] ${properties})\n")
    endif()
  endforeach()
  file(WRITE "${list_file}" "${_tests}")
endif()
include("${list_file}")
