# Build flavours and per-target settings shared by every folder: the sanitizer build, the flags of the
# binding units and the way the test programs are compiled. New targets use the functions below rather than
# flags of their own, so that the sanitizer build and the build-cost settings reach them too.

option(VELKOR_SANITIZE "Build for AddressSanitizer, LeakSanitizer and UBSan: -O1 -g, no forced inlining, no allocation-counting tests" OFF)

if(VELKOR_SANITIZE)
  # -O1 everywhere (the per-target -O2/-O3 below are dropped), and no forced inlining: with the
  # forced-inline kernels a sanitized algorithm unit compiles for tens of minutes in GBs. -g1 (functions
  # and lines, no variables) is all the reports use: full -g costs a unit 60 % more time.
  set(CMAKE_CXX_FLAGS_RELEASE "-O1 -g1 -DNDEBUG")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(VELKOR_NO_FORCED_INLINE VELKOR_SANITIZED_BUILD)
  set(VELKOR_BINDINGS_COMPILE_OPTIONS "")
  # The test programs at -O1 too: at -O0 their own Eigen code took 87-99 % of their run (a narrow-phase test
  # 180 times as long as in a release build), which compiling them a third faster did not repay.
  set(VELKOR_TEST_COMPILE_OPTIONS "")
  set(VELKOR_COLD_COMPILE_OPTIONS "")
else()
  # Binding units: -O2 (they are many and call into the -O3 libraries).
  set(VELKOR_BINDINGS_COMPILE_OPTIONS $<$<CONFIG:Release>:-O2>)
  # Test units: -O1. Their cost is the instantiation of the model, joint and Eigen templates they use, and
  # the optimiser's share of it drops by a sixth; the algorithms under test come from the -O3 library.
  set(VELKOR_TEST_COMPILE_OPTIONS $<$<CONFIG:Release>:-O1>)
  # Cold library units (velkor_cold_units): -O2.
  set(VELKOR_COLD_COMPILE_OPTIONS $<$<CONFIG:Release>:-O2>)
endif()

# Source-file options for units that instantiate a pass for every joint kind and want the inliner to grow
# them (none in the sanitizer build, where inlining is left to the compiler).
function(velkor_grow_inlining)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT VELKOR_SANITIZE)
    set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTIES COMPILE_OPTIONS
                                "--param=inline-unit-growth=1000;--param=large-function-growth=1000")
  endif()
endfunction()

# The same for a unit whose passes inline their steps, and the steps their kernels, within the passes' loop:
# the unit may grow, but no function past the compiler's default growth (were they allowed to, the passes'
# general loops, which call the other kinds' steps, would take the unit's budget before the kernels). Without
# the precompiled header: GCC keeps the inlining parameters with each function as it is parsed, so the
# functions of the header keep its defaults whatever the unit's options say.
function(velkor_grow_unit_inlining)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT VELKOR_SANITIZE)
    set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTIES COMPILE_OPTIONS
                                "--param=inline-unit-growth=200" SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# Units of a library that no hot path runs (the archives): compiled at -O2 as an object library `name`, whose
# objects `target` links after its own units, so that the library keeps its -O3 units' copies of the inline
# functions they share. LIBRARIES and INCLUDE_DIRECTORIES: what the units need of the target's. The object
# library gets a precompiled header of its own (PRECOMPILED_HEADER): from the library's -O3 one, GCC would
# compile the header's functions at the header's level whatever the unit's options say.
function(velkor_cold_units target name)
  cmake_parse_arguments(ARG "" "PRECOMPILED_HEADER" "SOURCES;LIBRARIES;INCLUDE_DIRECTORIES" ${ARGN})
  add_library(${name} OBJECT ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${ARG_INCLUDE_DIRECTORIES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
  target_compile_options(${name} PRIVATE ${VELKOR_COLD_COMPILE_OPTIONS})
  if(ARG_PRECOMPILED_HEADER)
    target_precompile_headers(${name} PRIVATE ${ARG_PRECOMPILED_HEADER})
  endif()
  # On the link line after the target's own objects (the linker keeps the first copy of an inline function);
  # the object list names the precompiled header too, which is no input of the link.
  target_link_libraries(${target} PRIVATE $<FILTER:$<TARGET_OBJECTS:${name}>,EXCLUDE,[.]gch$>)
  add_dependencies(${target} ${name})
endfunction()

# A binding target (module or helper library): binding flags, hidden symbols (a module exports only its
# entry point) and the precompiled Boost.Python/Eigen/NumPy header, built once by velkor_pywrap_utils and
# reused; all of them with one visibility, or the header's Boost.Python declarations would keep another than
# the unit's own and GCC would warn on each class that mixes them. NO_PRECOMPILED_HEADER: a target that links
# neither library of the header (the header holds their Boost definitions, so the compiler would refuse it and
# parse the whole header as text).
function(velkor_binding_target target)
  cmake_parse_arguments(ARG "NO_PRECOMPILED_HEADER" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE ${VELKOR_BINDINGS_COMPILE_OPTIONS})
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden)
  if(NOT target STREQUAL "velkor_pywrap_utils" AND NOT ARG_NO_PRECOMPILED_HEADER)
    target_precompile_headers(${target} REUSE_FROM velkor_pywrap_utils)
  endif()
endfunction()

# A GoogleTest program. ALLOCATION_COUNTER: the program replaces malloc to count allocations, which the
# sanitizer's allocator does not allow: left out of that build.
function(velkor_test_program target)
  cmake_parse_arguments(ARG "ALLOCATION_COUNTER" "" "SOURCES;LIBRARIES" ${ARGN})
  if(ARG_ALLOCATION_COUNTER AND VELKOR_SANITIZE)
    return()
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES})
  target_compile_options(${target} PRIVATE ${VELKOR_TEST_COMPILE_OPTIONS})
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
endfunction()

# Source files compiled together in one unit. Most of a unit's time goes into what its files share (Eigen, the
# model and data, the joint variant, GoogleTest or Boost.Python), so five light files in one unit cost little
# more than the heaviest of them; heavy files gain nothing from a group and stay alone. Each file keeps its
# helpers in a namespace named after it, or names them apart; files named in no group (new files among them)
# are compiled alone, as before.
function(velkor_unit_group target group)
  if(NOT TARGET ${target})
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTIES UNITY_GROUP ${target}-${group})
endfunction()

# The installed RUNPATH of a target installed into `destination` (relative to the prefix, or absolute): the
# project's library folder relative to that folder, through $ORIGIN, so that the installed tree works from any
# prefix. An absolute destination outside the prefix gets the library folder's absolute path.
function(velkor_install_rpath target destination)
  set(libdir ${CMAKE_INSTALL_LIBDIR})
  if(IS_ABSOLUTE "${destination}" OR IS_ABSOLUTE "${libdir}")
    cmake_path(ABSOLUTE_PATH destination BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX} NORMALIZE OUTPUT_VARIABLE from)
    cmake_path(ABSOLUTE_PATH libdir BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX} NORMALIZE OUTPUT_VARIABLE to)
    cmake_path(IS_PREFIX CMAKE_INSTALL_PREFIX "${from}" NORMALIZE inside)
    if(NOT inside)
      set_target_properties(${target} PROPERTIES INSTALL_RPATH "${to}")
      return()
    endif()
  else()
    set(from /prefix/${destination})
    set(to /prefix/${libdir})
  endif()
  file(RELATIVE_PATH relative ${from} ${to})
  string(REGEX REPLACE "/$" "" relative "${relative}")
  if(relative STREQUAL "")
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
  else()
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${relative}")
  endif()
endfunction()
