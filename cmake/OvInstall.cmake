# Installation: the shared library, the public headers (under include/OvMatrixSolver, never the
# private ones), a CMake package exporting OvMatrixSolver::OvMatrixSolver, and a pkg-config file.
include(CMakePackageConfigHelpers)

set(OV_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/OvMatrixSolver)

install(TARGETS OvMatrixSolver EXPORT OvMatrixSolverTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/includes/public/ ${PROJECT_BINARY_DIR}/includes/public/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/OvMatrixSolver
  FILES_MATCHING PATTERN "*.h")

install(EXPORT OvMatrixSolverTargets
  NAMESPACE OvMatrixSolver::
  DESTINATION ${OV_INSTALL_CMAKEDIR})
configure_package_config_file(cmake/OvMatrixSolverConfig.cmake.in
  ${PROJECT_BINARY_DIR}/OvMatrixSolverConfig.cmake
  INSTALL_DESTINATION ${OV_INSTALL_CMAKEDIR})
# The shared object's SONAME carries the major version, so one major version is one interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/OvMatrixSolverConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/OvMatrixSolverConfig.cmake
  ${PROJECT_BINARY_DIR}/OvMatrixSolverConfigVersion.cmake
  DESTINATION ${OV_INSTALL_CMAKEDIR})

# The .pc file finds its prefix from its own place, so `cmake --install --prefix P` and DESTDIR
# installs stay usable.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(OV_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(OV_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
  file(RELATIVE_PATH ov_pc_up "/p/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/p")
  string(REGEX REPLACE "/$" "" ov_pc_up "${ov_pc_up}")
  set(OV_PC_PREFIX "\${pcfiledir}/${ov_pc_up}")
  set(OV_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(OV_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(OV_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(cmake/OvMatrixSolver.pc.in ${PROJECT_BINARY_DIR}/OvMatrixSolver.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/OvMatrixSolver.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
