# The installed C++ package: a CMake package configuration and pkg-config files velkor.pc, ostrel.pc, skald.pc
# and vexil.pc. find_package(velkor) gives the C++ libraries' imported targets (export set velkor-targets:
# velkor::velkor_default, velkor_collision, velkor_parsers, velkor_extra, ostrel, skald), which need no Python;
# the component `python` adds velkor::vexil, the NumPy bridge (export set velkor-python-targets), with Python,
# NumPy and Boost.Python. A new installed library joins one of the two sets in its install(TARGETS ... EXPORT
# ...) and, if it has one, gets a .pc here.
include(CMakePackageConfigHelpers)

set(VELKOR_CMAKE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/velkor)
set(VELKOR_BOOST_PYTHON_COMPONENT python${Python3_VERSION_MAJOR}${Python3_VERSION_MINOR})

install(EXPORT velkor-targets NAMESPACE velkor:: DESTINATION ${VELKOR_CMAKE_INSTALL_DIR})
install(EXPORT velkor-python-targets NAMESPACE velkor:: DESTINATION ${VELKOR_CMAKE_INSTALL_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/velkor-config.cmake.in
                              ${CMAKE_BINARY_DIR}/package/velkor-config.cmake
                              INSTALL_DESTINATION ${VELKOR_CMAKE_INSTALL_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/velkor-config-version.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/velkor-config.cmake ${CMAKE_BINARY_DIR}/package/velkor-config-version.cmake
        DESTINATION ${VELKOR_CMAKE_INSTALL_DIR})

# The .pc files locate the prefix from their own folder, so that an installed tree can be moved (and a
# `cmake --install --prefix` elsewhere than the configured prefix works).
file(RELATIVE_PATH VELKOR_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" VELKOR_PC_TO_PREFIX "${VELKOR_PC_TO_PREFIX}")
execute_process(COMMAND ${Python3_EXECUTABLE} -c "import numpy; print(numpy.get_include())"
                OUTPUT_VARIABLE VELKOR_NUMPY_INCLUDE_DIR OUTPUT_STRIP_TRAILING_WHITESPACE)
foreach(pc velkor ostrel skald vexil)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/pkgconfig/${pc}.pc.in ${CMAKE_BINARY_DIR}/package/${pc}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/package/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
