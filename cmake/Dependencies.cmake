# Every library comes from Debian's packages (scripts/install-deps installs them).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)

# Portable libraries the interface logic may use.
pkg_check_modules(sodium REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(libzip REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(libcrypto REQUIRED IMPORTED_TARGET libcrypto)

# The platform layer's libraries.
pkg_check_modules(glib REQUIRED IMPORTED_TARGET glib-2.0 gio-2.0 gio-unix-2.0)
pkg_check_modules(gtk REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(webkit REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(dbusmenu REQUIRED IMPORTED_TARGET dbusmenu-glib-0.4)
pkg_check_modules(curl REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(lz4 REQUIRED IMPORTED_TARGET liblz4)
pkg_check_modules(brotli REQUIRED IMPORTED_TARGET libbrotlidec libbrotlienc)
pkg_check_modules(argon2 REQUIRED IMPORTED_TARGET libargon2)
# The example screens' development server (on the GLib main loop, as the program).
pkg_check_modules(soup REQUIRED IMPORTED_TARGET libsoup-3.0)

if(QUILLMARK_BUILD_TESTS)
  find_package(GTest REQUIRED)
  # The development recordings service and the tests' loopback servers. Debian
  # ships cpp-httplib as a compiled library; its flags (TLS, compression) must
  # match the ones it was built with, so they come from pkg-config.
  pkg_check_modules(httplib REQUIRED IMPORTED_TARGET cpp-httplib)
endif()
if(QUILLMARK_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
