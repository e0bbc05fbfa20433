# A core module is the folder src/core/<name>: every .cpp in it makes the
# static library wenlo_core_<name>. Splitting the core this way keeps
# rebuilds small and lets a test link only the modules it needs.
function(wenlo_core_module name)
  cmake_parse_arguments(M "" "" "DEPS;OPTIONS" ${ARGN})
  set(target wenlo_core_${name})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${M_DEPS})
    if(M_OPTIONS)
      target_compile_options(${target} PRIVATE ${M_OPTIONS})
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${M_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY WENLO_CORE_MODULES ${target})
endfunction()

# One GoogleTest executable from `sources`, registered with CTest under `name`
# as its label.
function(wenlo_test_executable name sources deps)
  set(target test_${name})
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PRIVATE ${deps} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${target} PRIVATE WENLO_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  add_test(NAME ${name} COMMAND ${target})
  set_tests_properties(${name} PROPERTIES LABELS ${name})
endfunction()

# Tests for a module live in tests/<layer>/<name>/*_test.cpp and build one
# executable, registered with CTest under the module's label.
function(wenlo_test_module layer name)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${layer}/${name}/*.cpp)
  if(sources)
    wenlo_test_executable(${layer}_${name} "${sources}" "${M_DEPS}")
  endif()
endfunction()

# Tests for a layer that is one library (tests/<layer>/*.cpp): one executable
# under the layer's label.
function(wenlo_test_layer layer)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${layer}/*.cpp)
  if(sources)
    wenlo_test_executable(${layer} "${sources}" "${M_DEPS}")
  endif()
endfunction()
