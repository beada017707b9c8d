# Run as a script (cmake -DSOURCE_DIR=... -DSTAMP=... -P CheckLayering.cmake): fails
# when the portable layers reach for the host, when a folder includes one that its
# list does not name, or when an include climbs with `..`. ui/ and config/ may
# include only the standard library, the portable libraries the interface uses,
# their own folder and the folders on their list. config/ sits below the
# interface: it takes from it only the text helpers of ui/text/, and it alone
# reads the generated build headers (quillmark/), which the interface sees
# through config/interface_settings.hpp.
cmake_minimum_required(VERSION 3.25)
set(portable_libraries "nlohmann/json.hpp" "sodium.h" "openssl/evp.h" "zip.h")

# Each folder's list of the folders it may include, lowest folder first. A list
# names only folders above it here, so no two folders can include each other,
# nor any longer round of them.
set(folders "")
macro(folder name)
  list(APPEND folders ${name})
  set(may_${name} ${ARGN})
endmacro()
folder(ui/text)
folder(ui/async ui/text)
folder(config ui/text quillmark)
folder(ui/ports ui/async ui/text config)
# The file formats and the service client, side by side.
folder(ui/savedvars ui/ports ui/async ui/text config)
folder(ui/service ui/ports ui/async ui/text config)
# Sending files, the addon installer and the game folders, which keep an
# installer for each game's addon.
folder(ui/upload ui/savedvars ui/service ui/ports ui/async ui/text config)
folder(ui/addon ui/service ui/ports ui/async ui/text config)
folder(ui/game ui/addon ui/savedvars ui/service ui/ports ui/async ui/text config)
folder(ui/shell ui/upload ui/service ui/ports ui/async ui/text config)
# The core puts the logic together, the screens show it, the examples fill them.
folder(ui/core ui/shell ui/game ui/addon ui/upload ui/savedvars ui/service ui/ports ui/async
  ui/text config)
folder(ui/screens ui/core ui/shell ui/game ui/addon ui/upload ui/savedvars ui/service ui/ports
  ui/async ui/text config)
folder(ui/examples ui/screens ui/core ui/shell ui/game ui/addon ui/upload ui/savedvars ui/service
  ui/ports ui/async ui/text config)

set(faults "")
set(listed "")
foreach(name IN LISTS folders)
  foreach(below IN LISTS may_${name})
    if(NOT below IN_LIST listed AND NOT below STREQUAL "quillmark")
      string(APPEND faults "  the list of ${name} names ${below}, which is not listed above it\n")
    endif()
  endforeach()
  list(APPEND listed ${name})
endforeach()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/ui/*.hpp ${SOURCE_DIR}/ui/*.cpp ${SOURCE_DIR}/config/*.hpp ${SOURCE_DIR}/config/*.cpp)

set(crossings "")  # "from>to" for every include of another folder of the lists
foreach(source IN LISTS sources)
  set(folder "")
  if(source MATCHES "^(ui/[^/]+|config)/")
    set(folder ${CMAKE_MATCH_1})
  endif()
  if(NOT folder IN_LIST folders)
    string(APPEND faults "  ${source}: in no folder's list (add it to cmake/CheckLayering.cmake)\n")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    set(angled FALSE)
    if(line MATCHES "include[ \t]*<([^>]+)>")
      set(header ${CMAKE_MATCH_1})
      set(angled TRUE)
    elseif(line MATCHES "include[ \t]*\"([^\"]+)\"")
      set(header ${CMAKE_MATCH_1})
    else()
      string(APPEND faults "  ${source}: ${line}\n")
      continue()
    endif()
    if(header MATCHES "(^|/)\\.\\.(/|$)")
      string(APPEND faults "  ${source}: ${header} (an include may not climb with ..)\n")
      continue()
    endif()
    if(angled)
      # Standard headers have plain names without a suffix (<string>, <cstdint>).
      if(header MATCHES "^[a-z_]+$" OR header IN_LIST portable_libraries)
        continue()
      endif()
    elseif(header MATCHES "^(ui/[^/]+|[^/]+)/")
      set(included ${CMAKE_MATCH_1})
      if(included IN_LIST folders AND NOT included STREQUAL folder)
        list(APPEND crossings "${folder}>${included}")
      endif()
      if(included STREQUAL folder OR included IN_LIST may_${folder})
        continue()
      endif()
    endif()
    string(APPEND faults "  ${source}: ${header}\n")
  endforeach()
endforeach()

# Two folders that include each other, named once each.
list(REMOVE_DUPLICATES crossings)
set(circles "")
foreach(crossing IN LISTS crossings)
  string(REPLACE ">" ";" ends "${crossing}")
  list(GET ends 0 from)
  list(GET ends 1 to)
  if("${to}>${from}" IN_LIST crossings AND from STRLESS to)
    list(APPEND circles "  ${from} and ${to} include each other\n")
  endif()
endforeach()
list(SORT circles)
list(JOIN circles "" circles)
string(APPEND faults "${circles}")

if(faults)
  message(FATAL_ERROR "The portable layers include what they must not:\n${faults}")
endif()
file(TOUCH ${STAMP})
