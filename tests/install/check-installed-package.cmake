# Installs the build tree into a temporary prefix (nothing is rebuilt), then builds the example
# examples/cpp/humanoid-dynamics against it twice, through find_package(velkor) and through pkg-config, and
# runs both programs. Run by ctest as: cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -P <this file>.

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

# find_package(velkor)
run(${CMAKE_COMMAND} -S ${example} -B ${WORK_DIR}/cmake-build -G Ninja -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-build)
run(${WORK_DIR}/cmake-build/humanoid-dynamics)
message("${run_output}")
if(NOT run_output MATCHES "humanoid: [0-9]+ joints.*urdf: 2 joints")
  message(FATAL_ERROR "unexpected output of the program built with find_package")
endif()

# pkg-config
file(GLOB pc_dirs ${prefix}/lib*/pkgconfig ${prefix}/lib/*/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "${pc_dirs}")
run(pkg-config --cflags --libs velkor ostrel)
string(STRIP "${run_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(c++ ${example}/humanoid-dynamics.cpp -o ${WORK_DIR}/humanoid-dynamics-pc ${flags})
run(${WORK_DIR}/humanoid-dynamics-pc)
if(NOT run_output MATCHES "humanoid: [0-9]+ joints.*urdf: 2 joints")
  message(FATAL_ERROR "unexpected output of the program built with pkg-config")
endif()
message("installed package: find_package and pkg-config builds ran")
