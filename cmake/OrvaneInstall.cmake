# The installed package: liborvane with its public headers, liborvane-testing
# with the instrumentation and the platform declarations, a CMake package
# (Orvane::orvane, Orvane::testing) and pkg-config files (orvane,
# orvane-testing).
include(CMakePackageConfigHelpers)

set(ORVANE_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/orvane-${PROJECT_VERSION})

# Headers the library's own sources share, which a game never sees.
set(ORVANE_PRIVATE_HEADERS
  base/text/FileName.h base/text/Transcode.h
  orvane/audio/AutoResetEvent.h orvane/audio/DirectSoundVolume.h orvane/audio/ResourceExhaustion.h orvane/audio/WidePath.h
  orvane/graphics/LockedRows.h
  host/BitmapStore.h host/PaintTarget.h host/TextLayout.h)

# The platform's ground: its scalar types, status codes, identifiers and
# counted-interface root. Only tests that drive the platform see them.
set(ORVANE_PLATFORM_GROUND_HEADERS base/WinTypes.h base/Guid.h base/Unknown.h base/ErrorInfo.h)

file(GLOB_RECURSE orvane_public_headers RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/base/*.h ${PROJECT_SOURCE_DIR}/orvane/*.h ${PROJECT_SOURCE_DIR}/host/*.h)
list(FILTER orvane_public_headers EXCLUDE REGEX "/platform/")
list(REMOVE_ITEM orvane_public_headers ${ORVANE_PRIVATE_HEADERS} ${ORVANE_PLATFORM_GROUND_HEADERS})
file(GLOB_RECURSE orvane_testing_headers RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/orvane/*/platform/*.h ${PROJECT_SOURCE_DIR}/orvane/platform/*.h
  ${PROJECT_SOURCE_DIR}/testing/*.h)
list(APPEND orvane_testing_headers ${ORVANE_PLATFORM_GROUND_HEADERS})
# The lists the package test compiles header by header.
set_property(GLOBAL PROPERTY ORVANE_PUBLIC_HEADERS ${orvane_public_headers})
set_property(GLOBAL PROPERTY ORVANE_TESTING_HEADERS ${orvane_testing_headers})

foreach(h IN LISTS orvane_public_headers)
  get_filename_component(dir ${h} DIRECTORY)
  install(FILES ${h} DESTINATION ${ORVANE_INCLUDE_DIR}/${dir} COMPONENT devel)
endforeach()
foreach(h IN LISTS orvane_testing_headers)
  get_filename_component(dir ${h} DIRECTORY)
  install(FILES ${h} DESTINATION ${ORVANE_INCLUDE_DIR}/${dir} COMPONENT testing)
endforeach()

install(TARGETS orvane orvane_testing EXPORT OrvaneTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT devel
  INCLUDES DESTINATION ${ORVANE_INCLUDE_DIR})
install(EXPORT OrvaneTargets NAMESPACE Orvane:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Orvane)

set(ORVANE_SHARED ${BUILD_SHARED_LIBS})
configure_package_config_file(cmake/OrvaneConfig.cmake.in
  ${PROJECT_BINARY_DIR}/OrvaneConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Orvane)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/OrvaneConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/OrvaneConfig.cmake ${PROJECT_BINARY_DIR}/OrvaneConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Orvane)

# pkg-config. A shared library needs only itself; a static one brings its
# components' own libraries along (Libs.private, for pkg-config --static).
# They are listed themselves rather than as Requires.private, whose --static
# expansion would ask for every component's own static dependencies.
set(ORVANE_PC_LIBS_PRIVATE "")
foreach(component IN ITEMS SDL2 IMAGE_CODECS CAIRO PANGOCAIRO FLUIDSYNTH FFMPEG HWY)
  list(APPEND ORVANE_PC_LIBS_PRIVATE ${${component}_LDFLAGS})
endforeach()
list(APPEND ORVANE_PC_LIBS_PRIVATE -lgif)
list(REMOVE_DUPLICATES ORVANE_PC_LIBS_PRIVATE)
list(JOIN ORVANE_PC_LIBS_PRIVATE " " ORVANE_PC_LIBS_PRIVATE)
configure_file(cmake/orvane.pc.in ${PROJECT_BINARY_DIR}/orvane.pc @ONLY)
configure_file(cmake/orvane-testing.pc.in ${PROJECT_BINARY_DIR}/orvane-testing.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/orvane.pc ${PROJECT_BINARY_DIR}/orvane-testing.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
