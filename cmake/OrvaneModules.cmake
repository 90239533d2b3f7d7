# Helpers that keep the build in step with the folder layout: a module is the
# .cpp files of one folder (not its subfolders), a test program the .cpp files
# of one folder under tests/.

set(ORVANE_WARNINGS -Wall -Wextra -Wpedantic)

function(orvane_warnings target)
  target_compile_options(${target} PRIVATE ${ORVANE_WARNINGS} $<$<BOOL:${ORVANE_WERROR}>:-Werror>
    -ffp-contract=off)
endfunction()

set_property(GLOBAL PROPERTY ORVANE_MODULES "")

# REGISTERS <symbol>: the module registers classes with CoCreateInstance from
# static objects in the file that defines <symbol> (an extern "C" int); every
# program linking the module is made to keep that file.
function(orvane_module name dir)
  cmake_parse_arguments(ARG "" "REGISTERS" "LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC orvane_platform ${ARG_LINK})
    orvane_warnings(${name})
    set_property(GLOBAL APPEND PROPERTY ORVANE_MODULES ${name})
    if(ARG_REGISTERS)
      target_link_options(${name} INTERFACE "LINKER:-u,${ARG_REGISTERS}")
      set_property(GLOBAL APPEND PROPERTY ORVANE_REGISTRARS ${ARG_REGISTERS})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE orvane_platform ${ARG_LINK})
  endif()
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
