# Run as a script (cmake -DSOURCE_DIR=... -DSTAMP=... -P CheckLayering.cmake): fails
# when the portable layers reach for the host, or when a layer includes one above
# it. ui/ and config/ may include only the standard library, the portable libraries
# the interface uses, and the portable layers below them (or beside them). config/
# sits below the interface: it takes from it only the text helpers of ui/text/,
# and it alone reads the generated build headers, which the interface sees through
# config/interface_settings.hpp.
cmake_minimum_required(VERSION 3.25)
set(portable_libraries "nlohmann/json.hpp" "sodium.h" "openssl/evp.h" "zip.h")

# The folders each layer's own includes may name, lowest layer first. The program's
# logic sits below ui/core, which puts it together, and ui/screens shows it.
set(layer_ui/text ui/text)
set(layer_ui/async ui/async ui/text)
set(layer_config config ui/text quillmark)
set(layer_ui/ports ui/ports ui/async ui/text config)
set(logic ui/service ui/savedvars ui/upload ui/addon ui/game ui/shell ${layer_ui/ports})
set(layer_ui/service ${logic})
set(layer_ui/savedvars ${logic})
set(layer_ui/upload ${logic})
set(layer_ui/addon ${logic})
set(layer_ui/game ${logic})
set(layer_ui/shell ${logic})
set(layer_ui/core ui/core ${logic})
set(layer_ui/screens ui/screens ui/core ${logic})

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/ui/*.hpp ${SOURCE_DIR}/ui/*.cpp ${SOURCE_DIR}/config/*.hpp ${SOURCE_DIR}/config/*.cpp)

set(faults "")
foreach(source IN LISTS sources)
  set(layer "")
  if(source MATCHES "^(ui/[^/]+|config)/")
    set(layer ${CMAKE_MATCH_1})
  endif()
  if(NOT DEFINED layer_${layer})
    string(APPEND faults "  ${source}: in no layer (add its folder to cmake/CheckLayering.cmake)\n")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(line MATCHES "include[ \t]*<([^>]+)>")
      set(header ${CMAKE_MATCH_1})
      # Standard headers have plain names without a suffix (<string>, <cstdint>).
      if(header MATCHES "^[a-z_]+$" OR header IN_LIST portable_libraries)
        continue()
      endif()
    elseif(line MATCHES "include[ \t]*\"([^\"]+)\"")
      set(header ${CMAKE_MATCH_1})
      if(header MATCHES "^(ui/[^/]+|[^/]+)/")
        if(CMAKE_MATCH_1 IN_LIST layer_${layer})
          continue()
        endif()
      endif()
    else()
      set(header "${line}")
    endif()
    string(APPEND faults "  ${source}: ${header}\n")
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "The portable layers include what they must not:\n${faults}")
endif()
file(TOUCH ${STAMP})
