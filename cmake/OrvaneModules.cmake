# Helpers that keep the build in step with the folder layout: a module is the
# .cpp files of one folder (not its subfolders), a test program the .cpp files
# of one folder under tests/.

set(ORVANE_WARNINGS -Wall -Wextra -Wpedantic)

function(orvane_warnings target)
  target_compile_options(${target} PRIVATE ${ORVANE_WARNINGS} $<$<BOOL:${ORVANE_WERROR}>:-Werror>
    -ffp-contract=off)
endfunction()

# orvane_module(<name> <dir> LINK <modules and components it calls>)
# The folder's sources are compiled once, with hidden visibility, into an
# object library <name>_objects; <name> is a static library of those objects
# that carries the module's link dependencies, for the tests. The installed
# library is made of the same objects.
function(orvane_module name dir)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
  add_library(${name}_objects OBJECT ${sources})
  target_link_libraries(${name}_objects PUBLIC orvane_headers ${ARG_LINK})
  set_target_properties(${name}_objects PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  orvane_warnings(${name}_objects)
  add_library(${name} STATIC $<TARGET_OBJECTS:${name}_objects>)
  target_link_libraries(${name} PUBLIC orvane_headers ${ARG_LINK})
endfunction()

# orvane_test(<name> <dir under tests/> LINK <modules...> [LABELS <labels...>])
function(orvane_test name dir)
  cmake_parse_arguments(ARG "" "" "LINK;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE test_support ${ARG_LINK})
  orvane_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "ORVANE_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}" LABELS "${ARG_LABELS}")
endfunction()
