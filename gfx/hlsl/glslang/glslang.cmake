# glslang as Debian builds it, with our fixes to its HLSL front end
# (patches/, each saying what it fixes and why it is fixed there), built
# once at configure time: about a minute on two cores, again only when the
# source package or a patch changes. scripts/install-deps fetches the source
# package of the version that VERSION names.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/VERSION TOVU_GLSLANG_VERSION REGEX "^[^#]" LIMIT_COUNT 1)
set(TOVU_GLSLANG_PREFIX "" CACHE PATH
    "A glslang installed there (while working on the patches) instead of the one built here")
# NOTE: find_package keeps the directory it found first in the cache, which
# in a build directory configured before this file was the system's glslang.
unset(glslang_DIR CACHE)
if(TOVU_GLSLANG_PREFIX)
  find_package(glslang CONFIG REQUIRED GLOBAL PATHS ${TOVU_GLSLANG_PREFIX} NO_DEFAULT_PATH)
  return()
endif()
set(TOVU_GLSLANG_SOURCES ${PROJECT_SOURCE_DIR}/build/deps CACHE PATH
    "Where scripts/install-deps puts Debian's glslang source package")
# Build directories in the source tree's build/ folder (those of the presets
# and of scripts/) share one build of glslang there; any other build
# directory keeps its own, so that a configure never writes into the source
# tree outside build/ (a distribution builds from a read-only tree).
set(source_build_folder ${PROJECT_SOURCE_DIR}/build)
cmake_path(IS_PREFIX source_build_folder "${PROJECT_BINARY_DIR}" NORMALIZE in_source_tree)
if(in_source_tree)
  set(default_cache ${source_build_folder}/glslang)
else()
  set(default_cache ${PROJECT_BINARY_DIR}/glslang)
endif()
set(TOVU_GLSLANG_CACHE ${default_cache} CACHE PATH
    "Where the patched glslang is built; build directories that name the same one share it")

find_file(dsc glslang_${TOVU_GLSLANG_VERSION}.dsc PATHS ${TOVU_GLSLANG_SOURCES} NO_DEFAULT_PATH NO_CACHE)
if(NOT dsc)
  message(FATAL_ERROR "Debian's glslang source package ${TOVU_GLSLANG_VERSION} is not in "
                      "${TOVU_GLSLANG_SOURCES}: scripts/install-deps run fetches it")
endif()
file(GLOB patches ${CMAKE_CURRENT_LIST_DIR}/patches/*.patch)
list(SORT patches)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${dsc} ${patches} ${CMAKE_CURRENT_LIST_DIR}/patches ${CMAKE_CURRENT_LIST_DIR}/VERSION)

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
# Built in a directory of its own, renamed when it is complete, so that an
# interrupted build is never taken for one.
set(glslang_work ${TOVU_GLSLANG_CACHE}/${key}.partial)

# tovu_glslang_step(WHAT [SHOWN] COMMAND...): one step of the build, its
# output in the log, which is shown when the step fails; SHOWN shows its
# standard output as it comes too (the long build: its progress, while the
# compiler's warnings on glslang's own code stay in the log).
function(tovu_glslang_step what)
  set(echo "")
  if(ARGV1 STREQUAL "SHOWN")
    set(echo ECHO_OUTPUT_VARIABLE)
    list(REMOVE_AT ARGN 0)
  endif()
  # NOTE: one variable for both streams would join them before the echo.
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${glslang_work}/source
                  OUTPUT_VARIABLE log ERROR_VARIABLE errors RESULT_VARIABLE result ${echo})
  string(APPEND log "${errors}")
  file(APPEND ${glslang_work}/build.log "== ${what}\n${log}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "glslang: ${what} failed (${result}):\n${log}")
  endif()
endfunction()

function(tovu_build_glslang)
  message(STATUS "Building glslang ${TOVU_GLSLANG_VERSION} with ${CMAKE_CURRENT_LIST_DIR}/patches "
                 "into ${glslang_root}")
  file(GLOB stale LIST_DIRECTORIES true ${TOVU_GLSLANG_CACHE}/*)
  list(REMOVE_ITEM stale ${TOVU_GLSLANG_CACHE}/lock)
  if(stale)
    file(REMOVE_RECURSE ${stale})
  endif()
  file(MAKE_DIRECTORY ${glslang_work})
  message(STATUS "glslang: unpacking Debian's source package")
  execute_process(COMMAND dpkg-source --no-check -x ${dsc} ${glslang_work}/source
                  OUTPUT_QUIET ERROR_VARIABLE unpack_error RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "glslang: unpacking ${dsc} failed: ${unpack_error}")
  endif()
  file(GLOB copies ${glslang_work}/glslang_*)
  file(REMOVE ${copies})
  # NOTE: a source package of format 1.0 leaves Debian's own patches to its
  # build; ours go on top of them.
  file(STRINGS ${glslang_work}/source/debian/patches/series debian_patches REGEX "^[^#]")
  list(TRANSFORM debian_patches PREPEND ${glslang_work}/source/debian/patches/)
  list(LENGTH debian_patches debian_count)
  list(LENGTH patches our_count)
  message(STATUS "glslang: applying Debian's ${debian_count} patches and our ${our_count}")
  foreach(patch ${debian_patches} ${patches})
    tovu_glslang_step("patch ${patch}" patch -p1 -N --fuzz=0 -i ${patch})
  endforeach()
  cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
  if(cores GREATER 8)
    set(cores 8)
  endif()
  message(STATUS "glslang: configuring")
  tovu_glslang_step("configure" ${CMAKE_COMMAND} -S . -B ${glslang_work}/build
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=${glslang_work}/install
    -DBUILD_SHARED_LIBS=OFF -DBUILD_EXTERNAL=OFF -DENABLE_CTEST=OFF -DENABLE_SPVREMAPPER=OFF)
  message(STATUS "glslang: building with ${cores} jobs, once per source tree (about a minute on two cores)")
  tovu_glslang_step("build" SHOWN ${CMAKE_COMMAND} --build ${glslang_work}/build -j ${cores})
  tovu_glslang_step("install" ${CMAKE_COMMAND} --install ${glslang_work}/build)
  file(REMOVE_RECURSE ${glslang_work}/build)
  # NOTE: the installed CMake package finds its files relative to itself.
  file(RENAME ${glslang_work} ${glslang_root})
endfunction()

file(MAKE_DIRECTORY ${TOVU_GLSLANG_CACHE})
file(LOCK ${TOVU_GLSLANG_CACHE}/lock GUARD FILE TIMEOUT 3600)
find_package(glslang CONFIG QUIET GLOBAL PATHS ${glslang_root}/install NO_DEFAULT_PATH)
if(NOT glslang_FOUND)
  tovu_build_glslang()
  find_package(glslang CONFIG REQUIRED GLOBAL PATHS ${glslang_root}/install NO_DEFAULT_PATH)
endif()
file(LOCK ${TOVU_GLSLANG_CACHE}/lock RELEASE)
