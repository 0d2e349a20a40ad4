# Fails when a native source reaches another file by a relative path ("../x.hpp"), which would go
# around the per-library include roots. Run with -DROOT=<native folder> -DSTAMP=<file>.
file(GLOB_RECURSE sources ${ROOT}/*.cpp ${ROOT}/*.hpp)
foreach(src IN LISTS sources)
  file(STRINGS ${src} hits REGEX "^[ \t]*#[ \t]*include[ \t]*\"\\.\\.?/")
  if(hits)
    message(FATAL_ERROR "${src}: include by a relative path, name it from its library's root instead: ${hits}")
  endif()
endforeach()
file(TOUCH ${STAMP})
