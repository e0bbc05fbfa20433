# Third-party libraries, all from Debian packages (scripts/setup installs them).
find_package(PkgConfig REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)
find_package(ZLIB REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
find_package(OpenSSL 3.0 REQUIRED)
find_package(spdlog REQUIRED)
# TOML with comments kept; tsl::ordered_map (header only) keeps tables in file order.
find_package(toml11 REQUIRED)
find_path(TSL_ORDERED_MAP_INCLUDE tsl/ordered_map.h REQUIRED)
# Asio (header-only) for the command runtime.
find_package(Boost 1.81 REQUIRED COMPONENTS url)
# The online client: TLS, and the desktop's keyring.
find_package(OpenSSL 3 REQUIRED)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
find_package(Threads REQUIRED)
pkg_check_modules(BROTLIDEC REQUIRED IMPORTED_TARGET libbrotlidec)
# The front-end is built with node and npm (scripts/setup installs them).
find_program(NODE_PROGRAM node REQUIRED)
find_program(NPM_PROGRAM npm REQUIRED)
if(WENLO_TESTS)
  find_package(GTest REQUIRED)
endif()
if(WENLO_BENCH)
  find_package(benchmark REQUIRED)
endif()
