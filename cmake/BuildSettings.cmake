# Build settings: fixed when the program is built, compiled into one generated header.
# The service root and the invite link each feed both the interface and the grants,
# so they are defined once here and nowhere else.

set(QUILLMARK_SERVICE_URL "https://recordings.quillmark.io/" CACHE STRING
  "Root of the recordings service (absolute URL ending in /)")
set(QUILLMARK_DISCORD_INVITE "https://discord.gg/quillmark" CACHE STRING
  "Community invite link behind the help link")
# No default: the program installs whatever this key signed. The presets of the
# builds that are tested give the development service's key, whose secret half is
# in the tree; a build that ships brings its own.
set(QUILLMARK_UPDATE_PUBKEY "" CACHE STRING
  "Base64 of the minisign public-key file that signs update packages")
set(QUILLMARK_IDENTIFIER "io.quillmark.recorder" CACHE STRING
  "Application identifier (21 characters, reverse-domain); names the per-user folders")
set(QUILLMARK_AUTHORS "Quillmark" CACHE STRING "Authors' name")
set(QUILLMARK_VAULT_PASSWORD "quillmark-token-vault" CACHE STRING
  "Pass phrase of the token vault (21 characters); existing vault files were made with the default")
set(QUILLMARK_ICON_HOST "https://render.worldofwarcraft.com" CACHE STRING
  "Origin of the game publisher's icon pictures (scheme and host, no path)")

if(QUILLMARK_UPDATE_PUBKEY STREQUAL "")
  message(FATAL_ERROR "QUILLMARK_UPDATE_PUBKEY is not set. It is the key the program trusts to "
    "sign its updates, and a build that ships brings its own: the development service's key, "
    "which the debug, bench and fuzz presets use, has its secret half in the tree. Give the "
    "Base64 of your minisign public-key file, for example "
    "cmake --preset release -DQUILLMARK_UPDATE_PUBKEY=$(base64 -w0 minisign.pub)")
endif()
string(REGEX MATCH "^https?://.*/$" _url_ok "${QUILLMARK_SERVICE_URL}")
if(NOT _url_ok)
  message(FATAL_ERROR "QUILLMARK_SERVICE_URL must be an http(s) URL ending in /")
endif()
string(REGEX MATCH "^https?://[^/]+$" _icons_ok "${QUILLMARK_ICON_HOST}")
if(NOT _icons_ok)
  message(FATAL_ERROR "QUILLMARK_ICON_HOST must be an http(s) origin without a path")
endif()
string(LENGTH "${QUILLMARK_IDENTIFIER}" _id_len)
if(NOT _id_len EQUAL 21)
  message(FATAL_ERROR "QUILLMARK_IDENTIFIER must have 21 characters")
endif()
string(REGEX MATCH "^[a-z-]+$" _pw_ok "${QUILLMARK_VAULT_PASSWORD}")
string(LENGTH "${QUILLMARK_VAULT_PASSWORD}" _pw_len)
if(NOT _pw_ok OR NOT _pw_len EQUAL 21)
  message(FATAL_ERROR "QUILLMARK_VAULT_PASSWORD must have 21 characters, lower-case letters and hyphens")
endif()

set(QUILLMARK_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${PROJECT_SOURCE_DIR}/cmake/build_settings.hpp.in
  ${QUILLMARK_GENERATED_DIR}/quillmark/build_settings.hpp @ONLY)
