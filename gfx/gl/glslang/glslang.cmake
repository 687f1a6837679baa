# glslang as Debian builds it, with our fixes to its HLSL front end
# (patches/, each saying what it fixes and why it is fixed there), built
# once at configure time into a directory that every build directory of
# this source tree shares (test, sanitize, fuzz, release): about a minute on
# two cores, again only when the source package or a patch changes.
# scripts/install-deps fetches the source package.
set(TOVU_GLSLANG_VERSION 12.0.0-2)
set(TOVU_GLSLANG_PREFIX "" CACHE PATH
    "A glslang installed there (while working on the patches) instead of the one built here")
# NOTE: find_package keeps the directory it found first in the cache, which
# in a build directory configured before this file was the system's glslang.
if(TOVU_GLSLANG_PREFIX)
  set(glslang_DIR ${TOVU_GLSLANG_PREFIX}/lib/cmake/glslang CACHE PATH "glslang's CMake package" FORCE)
  find_package(glslang CONFIG REQUIRED GLOBAL)
  return()
endif()
set(TOVU_GLSLANG_SOURCES ${PROJECT_SOURCE_DIR}/build/deps CACHE PATH
    "Where scripts/install-deps puts Debian's glslang source package")
set(TOVU_GLSLANG_CACHE ${PROJECT_SOURCE_DIR}/build/glslang CACHE PATH
    "Where the patched glslang is built, shared by every build directory")

set(dsc ${TOVU_GLSLANG_SOURCES}/glslang_${TOVU_GLSLANG_VERSION}.dsc)
if(NOT EXISTS ${dsc})
  message(FATAL_ERROR "Debian's glslang source package ${TOVU_GLSLANG_VERSION} is not in "
                      "${TOVU_GLSLANG_SOURCES}: scripts/install-deps run fetches it")
endif()
file(GLOB patches ${CMAKE_CURRENT_LIST_DIR}/patches/*.patch)
list(SORT patches)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${dsc} ${patches} ${CMAKE_CURRENT_LIST_DIR}/patches)

# One directory per source package and patch set, so that a build directory
# configured before a patch changed never links what another one rebuilt.
set(key_text "")
foreach(input ${dsc} ${patches} ${CMAKE_CURRENT_LIST_FILE})
  file(SHA256 ${input} digest)
  string(APPEND key_text "${digest}\n")
endforeach()
string(SHA256 key "${key_text}")
string(SUBSTRING ${key} 0 16 key)
set(glslang_root ${TOVU_GLSLANG_CACHE}/${key})
set(glslang_prefix ${glslang_root}/install)

# run(WHAT COMMAND...): one step of the build, its output in the log, which
# is shown when the step fails.
function(tovu_glslang_step what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${glslang_root}/source
                  OUTPUT_FILE ${glslang_root}/step.log ERROR_FILE ${glslang_root}/step.log
                  RESULT_VARIABLE result)
  file(READ ${glslang_root}/step.log log)
  file(APPEND ${glslang_root}/build.log "== ${what}\n${log}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "glslang: ${what} failed (${result}):\n${log}")
  endif()
endfunction()

file(MAKE_DIRECTORY ${TOVU_GLSLANG_CACHE})
file(LOCK ${TOVU_GLSLANG_CACHE}/lock GUARD FILE TIMEOUT 3600)
if(NOT EXISTS ${glslang_root}/built)
  message(STATUS "Building glslang ${TOVU_GLSLANG_VERSION} with ${CMAKE_CURRENT_LIST_DIR}/patches "
                 "into ${glslang_root}")
  file(GLOB stale LIST_DIRECTORIES true ${TOVU_GLSLANG_CACHE}/*)
  list(REMOVE_ITEM stale ${TOVU_GLSLANG_CACHE}/lock)
  if(stale)
    file(REMOVE_RECURSE ${stale})
  endif()
  file(MAKE_DIRECTORY ${glslang_root})
  execute_process(COMMAND dpkg-source --no-check -x ${dsc} ${glslang_root}/source
                  OUTPUT_QUIET ERROR_VARIABLE unpack_error RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "glslang: unpacking ${dsc} failed: ${unpack_error}")
  endif()
  file(GLOB copies ${glslang_root}/glslang_*)
  file(REMOVE ${copies})
  # NOTE: a source package of format 1.0 leaves Debian's own patches to its
  # build; ours go on top of them.
  file(STRINGS ${glslang_root}/source/debian/patches/series debian_patches REGEX "^[^#]")
  list(TRANSFORM debian_patches PREPEND ${glslang_root}/source/debian/patches/)
  foreach(patch ${debian_patches} ${patches})
    tovu_glslang_step("patch ${patch}" patch -p1 -N -s -i ${patch})
  endforeach()
  cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
  if(cores GREATER 8)
    set(cores 8)
  endif()
  tovu_glslang_step("configure" ${CMAKE_COMMAND} -S . -B ${glslang_root}/build
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=${glslang_prefix}
    -DBUILD_SHARED_LIBS=OFF -DBUILD_EXTERNAL=OFF -DENABLE_CTEST=OFF -DENABLE_SPVREMAPPER=OFF)
  tovu_glslang_step("build" ${CMAKE_COMMAND} --build ${glslang_root}/build -j ${cores})
  tovu_glslang_step("install" ${CMAKE_COMMAND} --install ${glslang_root}/build)
  file(REMOVE_RECURSE ${glslang_root}/build)
  file(REMOVE ${glslang_root}/step.log)
  file(TOUCH ${glslang_root}/built)
endif()
file(LOCK ${TOVU_GLSLANG_CACHE}/lock RELEASE)

set(glslang_DIR ${glslang_prefix}/lib/cmake/glslang CACHE PATH "glslang's CMake package" FORCE)
find_package(glslang CONFIG REQUIRED GLOBAL)
