include(CMakePackageConfigHelpers)

get_property(built_modules GLOBAL PROPERTY ORVANE_MODULES)
set(all_targets orvane orvane_platform)
foreach(m IN LISTS ORVANE_SYSTEM_MODULES ORVANE_LIBRARY_MODULES)
  list(APPEND all_targets ${m})
endforeach()

install(TARGETS ${all_targets} EXPORT OrvaneTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY orvane host system DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orvane-${PROJECT_VERSION}
  FILES_MATCHING PATTERN "*.h")
install(EXPORT OrvaneTargets NAMESPACE Orvane:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Orvane)

configure_package_config_file(cmake/OrvaneConfig.cmake.in
  ${PROJECT_BINARY_DIR}/OrvaneConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Orvane)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/OrvaneConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/OrvaneConfig.cmake ${PROJECT_BINARY_DIR}/OrvaneConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Orvane)

# pkg-config: the modules in link order, and the registration files kept.
get_property(registrars GLOBAL PROPERTY ORVANE_REGISTRARS)
set(pc_libs "")
foreach(r IN LISTS registrars)
  string(APPEND pc_libs " -Wl,-u,${r}")
endforeach()
# The static modules refer to one another in both directions of the layer
# order, so they are linked as one group.
string(APPEND pc_libs " -Wl,--start-group")
foreach(m IN LISTS ORVANE_LIBRARY_MODULES)
  if(m IN_LIST built_modules)
    string(APPEND pc_libs " -l${m}")
  endif()
endforeach()
foreach(m IN LISTS ORVANE_SYSTEM_MODULES)
  if(m IN_LIST built_modules)
    string(APPEND pc_libs " -l${m}")
  endif()
endforeach()
string(APPEND pc_libs " -Wl,--end-group")
configure_file(cmake/orvane.pc.in ${PROJECT_BINARY_DIR}/orvane.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/orvane.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
