# Writes the build's version: a digest of everything that decides how a session plays (the
# sources, the content, the compiler and its flags), so that a recording made by one build is
# never replayed by another. Run by the build whenever one of those files changes:
#   cmake -DROOT=<source dir> -DOUT=<file.cpp> -DCOMPILER=<id and version> -DFLAGS=<flags> -P build_version.cmake
file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/engine/*" "${ROOT}/game/*" "${ROOT}/app/*" "${ROOT}/content/*")
list(SORT files)
set(text "${COMPILER}\n${FLAGS}\n")
foreach(f IN LISTS files)
  file(SHA256 "${ROOT}/${f}" digest)
  string(APPEND text "${f} ${digest}\n")
endforeach()
string(SHA256 all "${text}")
string(SUBSTRING "${all}" 0 16 version)
set(source "// Written by app/build_version.cmake; the one file that knows the build's version.\n#include \"app/build_version.h\"\n\nnamespace app {\nconst char* BuildVersion() { return \"${version}\"; }\n}  // namespace app\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL source)
  file(WRITE "${OUT}" "${source}")
endif()
