# The building blocks of the tree. A layer is a folder src/<layer>/ and a
# library wenlo_<layer>: either one library of the .cpp files in the folder
# itself (ops, commands), or the union of its modules, each a subfolder and a
# static library of its own (core). A program is one folder and one
# executable. Tests mirror the sources under tests/, one executable per
# module or per one-library layer.

# A clean build compiles each target as a few merged sources (a unity build),
# so the headers every file includes are parsed once per batch instead of
# once per file. Names at file scope (also in anonymous namespaces) must
# therefore differ between the .cpp files of one target; a file that cannot
# share a batch is set apart with
#   set_source_files_properties(<file> PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
option(WENLO_UNITY_BUILD "Compile each target as a few merged sources" ON)
set(WENLO_UNITY_BATCH_SIZE 8 CACHE STRING "Source files per merged source of a unity build")

function(wenlo_build_fast target)
  if(WENLO_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${WENLO_UNITY_BATCH_SIZE})
  endif()
endfunction()

# The static library `target` of `sources` (an interface library when there
# are none), seeing every header under src/.
function(wenlo_library target sources deps options)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${deps})
    if(options)
      target_compile_options(${target} PRIVATE ${options})
    endif()
    wenlo_build_fast(${target})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${deps})
  endif()
endfunction()

# A module is the folder src/<layer>/<name>: every .cpp in it makes the
# static library wenlo_<layer>_<name>, which depends only on the DEPS it
# names. Splitting a layer this way keeps rebuilds small and lets a test link
# only the modules it needs.
function(wenlo_module layer name)
  cmake_parse_arguments(M "" "" "DEPS;OPTIONS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${layer}/${name}/*.cpp)
  wenlo_library(wenlo_${layer}_${name} "${sources}" "${M_DEPS}" "${M_OPTIONS}")
  set_property(GLOBAL APPEND PROPERTY WENLO_${layer}_MODULES wenlo_${layer}_${name})
endfunction()

function(wenlo_core_module name)
  wenlo_module(core ${name} ${ARGN})
endfunction()

# The layer's library wenlo_<layer>: the .cpp files directly in src/<layer>/
# with the DEPS they need, and every module of the layer declared before
# (call it after the layer's last module).
function(wenlo_layer layer)
  cmake_parse_arguments(L "" "" "DEPS;OPTIONS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${layer}/*.cpp)
  get_property(modules GLOBAL PROPERTY WENLO_${layer}_MODULES)
  wenlo_library(wenlo_${layer} "${sources}" "${modules};${L_DEPS}" "${L_OPTIONS}")
endfunction()

# A program is one executable made of every .cpp in `folder` (relative to the
# calling CMakeLists.txt), which includes its own headers as <folder>/x.hpp.
function(wenlo_program name folder)
  cmake_parse_arguments(P "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${P_DEPS})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  wenlo_build_fast(${name})
endfunction()

# A program that loads WebKit builds without UBSan's vptr check. WebKit's own
# teardown calls the standard library's inline functions on objects of its
# own, and finds our instrumented copies of them when the program exports
# them; their vptr check cannot see WebKit's types and aborts the program.
# The program's own files build without the check, and the symbols of the
# libraries it links stay inside it, so WebKit keeps to the library's copies;
# every other program and test keeps the check.
function(wenlo_loads_webkit target)
  if(WENLO_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=vptr)
    target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL)
  endif()
endfunction()

set(WENLO_TEST_DEFINITIONS WENLO_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")

# One GoogleTest executable test_<name> of `sources`, registered with CTest
# as <name> under the label <name>; LAUNCHER names a program that runs it
# (a display server's wrapper).
function(wenlo_test_executable name sources deps)
  cmake_parse_arguments(T "" "" "LAUNCHER" ${ARGN})
  set(target test_${name})
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PRIVATE ${deps} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${target} PRIVATE ${WENLO_TEST_DEFINITIONS})
  target_compile_options(${target} PRIVATE ${WENLO_LIGHT_COMPILE_OPTIONS})
  wenlo_build_fast(${target})
  add_test(NAME ${name} COMMAND ${T_LAUNCHER} $<TARGET_FILE:${target}>)
  # Tests never see the real home folder: programs look for other programs' files there.
  set_tests_properties(${name} PROPERTIES LABELS ${name} ENVIRONMENT "HOME=${CMAKE_BINARY_DIR}/test-home;TZ=UTC")
endfunction()

# Tests for a module: tests/<layer>/<name>/*.cpp, labelled <layer>_<name>.
function(wenlo_test_module layer name)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${layer}/${name}/*.cpp)
  if(sources)
    wenlo_test_executable(${layer}_${name} "${sources}" "${M_DEPS}")
  endif()
endfunction()

# Tests for a one-library layer: tests/<layer>/*.cpp, labelled <layer>.
function(wenlo_test_layer layer)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${layer}/*.cpp)
  if(sources)
    wenlo_test_executable(${layer} "${sources}" "${M_DEPS}")
  endif()
endfunction()
