# Installs the build into an empty staging prefix, as a distribution's package
# build does, and checks what lands there: exactly the listed files, the program
# runnable, the icons at their sizes, the launcher naming the program and the
# icon, the licences as the npm packages carry them, and (where Debian's tools
# are installed) launcher and metainfo as the desktop's validators read them.
#
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DPREFIX=... -DID=... -DDOCDIR=...
#         [-DDESKTOP_FILE_VALIDATE=...] [-DAPPSTREAMCLI=...] -P install_test.cmake
set(_failures "")
macro(fail message)
  string(APPEND _failures "\n  ${message}")
endmacro()

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE _result OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${_result}):\n${_output}")
endif()

file(GLOB_RECURSE _installed LIST_DIRECTORIES false RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT _installed)
string(REPLACE ";" "\n  " _listing "${_installed}")
message(STATUS "Installed into ${PREFIX}:\n  ${_listing}")

set(_sizes 16 24 32 48 64 128 256 512)
set(_expected
  bin/quillmark
  share/applications/${ID}.desktop
  share/icons/hicolor/scalable/apps/${ID}.svg
  share/metainfo/${ID}.metainfo.xml
  ${DOCDIR}/licenses/cinzel.txt
  ${DOCDIR}/licenses/inter-tight.txt
  ${DOCDIR}/licenses/phosphor-icons.txt)
foreach(size IN LISTS _sizes)
  list(APPEND _expected share/icons/hicolor/${size}x${size}/apps/${ID}.png)
endforeach()
set(_missing ${_expected})
list(REMOVE_ITEM _missing ${_installed})
set(_stray ${_installed})
list(REMOVE_ITEM _stray ${_expected})
if(_missing)
  fail("missing: ${_missing}")
endif()
if(_stray)
  fail("installed but not expected: ${_stray}")
endif()

execute_process(COMMAND test -x ${PREFIX}/bin/quillmark RESULT_VARIABLE _runnable)
if(NOT _runnable EQUAL 0)
  fail("bin/quillmark is not executable")
endif()

# A PNG's width and height are the big-endian words at bytes 16 and 20.
foreach(size IN LISTS _sizes)
  set(png ${PREFIX}/share/icons/hicolor/${size}x${size}/apps/${ID}.png)
  if(EXISTS ${png})
    file(READ ${png} _header LIMIT 24 HEX)
    string(SUBSTRING "${_header}" 32 8 _width)
    string(SUBSTRING "${_header}" 40 8 _height)
    math(EXPR _width "0x${_width}")
    math(EXPR _height "0x${_height}")
    if(NOT _width EQUAL size OR NOT _height EQUAL size)
      fail("the ${size}x${size} icon is ${_width}x${_height}")
    endif()
  endif()
endforeach()

set(_launcher ${PREFIX}/share/applications/${ID}.desktop)
if(EXISTS ${_launcher})
  file(STRINGS ${_launcher} _exec REGEX "^Exec=")
  file(STRINGS ${_launcher} _icon REGEX "^Icon=")
  if(NOT _exec STREQUAL "Exec=quillmark")
    fail("the launcher runs '${_exec}', not the installed program")
  endif()
  if(NOT _icon STREQUAL "Icon=${ID}")
    fail("the launcher shows '${_icon}', not the installed icon")
  endif()
endif()

foreach(licence cinzel=@fontsource-variable/cinzel inter-tight=@fontsource-variable/inter-tight
                phosphor-icons=@phosphor-icons/web)
  string(REGEX REPLACE "=.*" "" name "${licence}")
  string(REGEX REPLACE "^[^=]*=" "" package "${licence}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
    ${PREFIX}/${DOCDIR}/licenses/${name}.txt ${SOURCE_DIR}/node_modules/${package}/LICENSE
    RESULT_VARIABLE _differs)
  if(NOT _differs EQUAL 0)
    fail("${DOCDIR}/licenses/${name}.txt is not the LICENSE of ${package}")
  endif()
endforeach()

if(DESKTOP_FILE_VALIDATE)
  execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${_launcher}
    RESULT_VARIABLE _result OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
  if(NOT _result EQUAL 0 OR NOT _output STREQUAL "")
    fail("desktop-file-validate: ${_output}")
  endif()
else()
  message(STATUS "desktop-file-validate is not installed: the launcher is not validated")
endif()
# The check of the tree also looks for the launcher and the icon the metainfo names.
if(APPSTREAMCLI)
  execute_process(COMMAND ${APPSTREAMCLI} validate-tree --no-net ${PREFIX}
    RESULT_VARIABLE _result OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
  if(NOT _result EQUAL 0)
    fail("appstreamcli validate-tree: ${_output}")
  endif()
else()
  message(STATUS "appstreamcli is not installed: the metainfo is not validated")
endif()

if(_failures)
  message(FATAL_ERROR "The staged install is not as it should be:${_failures}")
endif()
file(REMOVE_RECURSE ${PREFIX})
