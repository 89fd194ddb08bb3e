# Installs the build tree into a temporary prefix (nothing is rebuilt) and uses it as users do: the Python
# package imported from the prefix with no library path set, and the example examples/cpp/humanoid-dynamics
# (dynamics, a URDF read with its collision geometry, a GeometryModel and GeometryData) built against it
# twice, through find_package(velkor) with Python hidden from CMake (a C++ program needs none of it) and through
# `pkg-config velkor`, and run. Run by ctest as:
# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DPYTHON=... -DPYTHON_INSTALL_DIR=... -P <this file>.

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "failed (${status}): ${command}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
set(example ${SOURCE_DIR}/examples/cpp/humanoid-dynamics)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
set(expected "humanoid: [0-9]+ joints.*urdf: 2 joints, nq 2, 2 geometries, gap between the spheres 0.200000")

# Python, from the prefix's own folder: the modules find the libraries through their RUNPATH.
cmake_path(ABSOLUTE_PATH PYTHON_INSTALL_DIR BASE_DIRECTORY ${prefix} OUTPUT_VARIABLE python_dir)
run(${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH PYTHONPATH=${python_dir} ${PYTHON} -c
    "import velkor\nprint(velkor.__file__, velkor.buildSampleModelHumanoid().nq)")
if(NOT run_output MATCHES "^${python_dir}/velkor/__init__.py 35")
  message(FATAL_ERROR "the installed Python package did not load from the prefix: ${run_output}")
endif()

# find_package(velkor)
run(${CMAKE_COMMAND} -S ${example} -B ${WORK_DIR}/cmake-build -G Ninja -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON -DCMAKE_DISABLE_FIND_PACKAGE_Python=ON)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-build)
run(${WORK_DIR}/cmake-build/humanoid-dynamics)
message("${run_output}")
if(NOT run_output MATCHES "${expected}")
  message(FATAL_ERROR "unexpected output of the program built with find_package")
endif()

# pkg-config
file(GLOB pc_dirs ${prefix}/lib*/pkgconfig ${prefix}/lib/*/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "${pc_dirs}")
run(pkg-config --cflags --libs velkor)
if(run_output MATCHES "python|numpy")
  message(FATAL_ERROR "the C++ libraries' pkg-config flags carry Python: ${run_output}")
endif()
string(STRIP "${run_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(c++ ${example}/humanoid-dynamics.cpp -o ${WORK_DIR}/humanoid-dynamics-pc ${flags})
run(${WORK_DIR}/humanoid-dynamics-pc)
if(NOT run_output MATCHES "${expected}")
  message(FATAL_ERROR "unexpected output of the program built with pkg-config")
endif()
message("installed package: find_package and pkg-config builds ran")
