# The floors of the source tree, checked on the includes: an include only ever points down.
#   skald/, vexil/        include nothing of ostrel/ or velkor/
#   ostrel/               includes nothing of velkor/
#   bindings/common/      includes nothing of either module's folder
#   bindings/ostrel/      includes nothing of bindings/velkor/
# Run by ctest as: cmake -DSOURCE_DIR=<source root> -P <this file>. Fails with the list of offending lines.

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(violations "")

# check(<folder> <forbidden include prefix>...): every #include of a file under <folder> whose path starts with
# one of the prefixes is a violation.
function(check folder)
  file(GLOB_RECURSE sources LIST_DIRECTORIES false
       ${SOURCE_DIR}/${folder}/*.hpp ${SOURCE_DIR}/${folder}/*.hxx ${SOURCE_DIR}/${folder}/*.h
       ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.cc)
  if(NOT sources)
    message(FATAL_ERROR "no source file under ${folder}: the layering check has lost its folder")
  endif()
  set(found "${violations}")
  foreach(source IN LISTS sources)
    foreach(prefix IN LISTS ARGN)
      file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]${prefix}")
      foreach(line IN LISTS lines)
        file(RELATIVE_PATH relative ${SOURCE_DIR} ${source})
        string(STRIP "${line}" line)
        string(APPEND found "  ${relative}: ${line}  (${folder}/ must not include ${prefix}...)\n")
      endforeach()
    endforeach()
  endforeach()
  set(violations "${found}" PARENT_SCOPE)
endfunction()

check(skald velkor/ ostrel/ bindings/)
check(vexil velkor/ ostrel/ bindings/)
check(ostrel velkor/ bindings/)
check(bindings/common bindings/velkor/ bindings/ostrel/)
check(bindings/ostrel bindings/velkor/)

if(violations)
  message(FATAL_ERROR "includes that point up a floor:\n${violations}")
endif()
message("layering: every include points down a floor")
