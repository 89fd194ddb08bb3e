# Narrow phase and BVH queries against libccd's GJK and Bullet's mesh shapes.
add_executable(narrowphase-peers narrowphase-peers.cpp)
target_link_libraries(narrowphase-peers PRIVATE ostrel Eigen3::Eigen PkgConfig::CCD PkgConfig::BULLET)
set_target_properties(narrowphase-peers PROPERTIES BUILD_RPATH "${OSTREL_BUILD_DIR}/lib")
