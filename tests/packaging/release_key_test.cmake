# The release preset trusts no update key it was not given: configured without
# QUILLMARK_UPDATE_PUBKEY it stops with a message naming the setting, and with
# one it configures. Each case configures a fresh folder; nothing is built.
#
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -P release_key_test.cmake
set(_failures "")
function(configure_release folder result output)
  file(REMOVE_RECURSE ${WORK_DIR}/${folder})
  execute_process(COMMAND ${CMAKE_COMMAND} --preset release -B ${WORK_DIR}/${folder} ${ARGN}
    WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE _result OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
  file(REMOVE_RECURSE ${WORK_DIR}/${folder})
  set(${result} ${_result} PARENT_SCOPE)
  set(${output} "${_output}" PARENT_SCOPE)
endfunction()

configure_release(without-key _result _output)
if(_result EQUAL 0)
  string(APPEND _failures "\n  configured without an update key")
elseif(NOT _output MATCHES "QUILLMARK_UPDATE_PUBKEY is not set")
  string(APPEND _failures "\n  refused without naming QUILLMARK_UPDATE_PUBKEY:\n${_output}")
endif()

configure_release(with-key _result _output -DQUILLMARK_UPDATE_PUBKEY=c29tZSBrZXk=)
if(NOT _result EQUAL 0)
  string(APPEND _failures "\n  refused with an update key:\n${_output}")
endif()

if(_failures)
  message(FATAL_ERROR "The release preset:${_failures}")
endif()
