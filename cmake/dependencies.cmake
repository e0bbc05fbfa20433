# Third-party libraries, all from Debian packages (scripts/setup installs them).
find_package(PkgConfig REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)
find_package(ZLIB REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
<<<<<<< HEAD
pkg_check_modules(BROTLIDEC REQUIRED IMPORTED_TARGET libbrotlidec)
# The front-end is built with node and npm (scripts/setup installs them).
find_program(NODE_PROGRAM node REQUIRED)
find_program(NPM_PROGRAM npm REQUIRED)
=======
find_package(spdlog REQUIRED)
# Asio (header-only) for the command runtime.
find_package(Boost 1.81 REQUIRED)
find_package(Threads REQUIRED)
>>>>>>> main
if(WENLO_TESTS)
  find_package(GTest REQUIRED)
endif()
if(WENLO_BENCH)
  find_package(benchmark REQUIRED)
endif()
