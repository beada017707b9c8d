# Run as a script (cmake -DSOURCE_DIR=... -DSTAMP=... -P CheckLayering.cmake): fails
# when the portable layers reach for the host. ui/ and config/ may include only
# the standard library, the portable libraries the interface uses, and their own
# headers. config/ sits below the interface: it takes from it only the text
# helpers of ui/text/, and it alone reads the generated build headers, which the
# interface sees through config/interface_settings.hpp.
cmake_minimum_required(VERSION 3.25)
set(portable_libraries "nlohmann/json.hpp" "sodium.h" "openssl/evp.h" "zip.h")

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/ui/*.hpp ${SOURCE_DIR}/ui/*.cpp ${SOURCE_DIR}/config/*.hpp ${SOURCE_DIR}/config/*.cpp)

set(faults "")
foreach(source IN LISTS sources)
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
      if(source MATCHES "^config/")
        if(header MATCHES "^(config|ui/text|quillmark)/")
          continue()
        endif()
      elseif(header MATCHES "^(ui|config)/")
        continue()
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
