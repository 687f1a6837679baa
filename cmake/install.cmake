# What `cmake --install` puts under the prefix, and the Debian package that
# CPack makes of it. Every path is relative to the prefix, so that the
# installed tree works wherever it is moved: tovu finds its compile helper
# from its own executable (TOVU_WORKER_DIR_FROM_BIN).

# installable: all that the install takes from the build tree, which the
# default build makes too (scripts/run builds it). Before it copies
# anything, the install checks that each of these files is there, so that
# after a build of one target (`--target tovu`) it says what to build
# instead of stopping half-way with a prefix that holds a part of tovu.
add_custom_target(installable)
install(CODE "set(build_tree [==[${PROJECT_BINARY_DIR}]==])")
install(CODE [==[
  set(built [=[$<GENEX_EVAL:$<TARGET_PROPERTY:installable,TOVU_BUILT_FILES>>]=])
  set(missing "")
  foreach(file IN LISTS built)
    if(NOT EXISTS "${file}")
      string(APPEND missing "\n  ${file}")
    endif()
  endforeach()
  if(missing)
    message(FATAL_ERROR "tovu: nothing installed: these files are not built yet:${missing}\n"
                        "Build all of tovu first: cmake --build ${build_tree}")
  endif()
]==])

# tovu_install_built(FILES file... DEPENDS target...): FILES, made in the build
# tree by the targets DEPENDS, are checked for before the install.
function(tovu_install_built)
  cmake_parse_arguments(ARG "" "" "FILES;DEPENDS" ${ARGN})
  add_dependencies(installable ${ARG_DEPENDS})
  set_property(TARGET installable APPEND PROPERTY TOVU_BUILT_FILES ${ARG_FILES})
endfunction()

# tovu_install_programs(DESTINATION target...): the programs, into
# DESTINATION under the prefix.
function(tovu_install_programs destination)
  install(TARGETS ${ARGN} RUNTIME DESTINATION ${destination})
  foreach(program ${ARGN})
    tovu_install_built(FILES $<TARGET_FILE:${program}> DEPENDS ${program})
  endforeach()
endfunction()

tovu_install_programs(${CMAKE_INSTALL_BINDIR} tovu tovu-compile tovu-render)
tovu_install_programs(${CMAKE_INSTALL_LIBEXECDIR}/tovu tovu-compile-worker)
install(FILES ${PROJECT_SOURCE_DIR}/examples/main.fx DESTINATION ${CMAKE_INSTALL_DATADIR}/tovu/examples)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual pages carry the version in their footer, and are compressed as
# Debian keeps them (gzip -n: no time stamp, so the same source gives the
# same bytes).
set(man_pages "")
foreach(page tovu.1 tovu-compile.1 tovu-render.1)
  set(page_source ${PROJECT_SOURCE_DIR}/man/${page}.in)
  set(page_built ${PROJECT_BINARY_DIR}/man/${page})
  configure_file(${page_source} ${page_built} @ONLY)
  add_custom_command(OUTPUT ${page_built}.gz
    COMMAND gzip -9 -n -k -f ${page_built}
    DEPENDS ${page_source} ${page_built}
    VERBATIM)
  list(APPEND man_pages ${page_built}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
tovu_install_built(FILES ${man_pages} DEPENDS man_pages)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tovu)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "the tovu authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "live-coding runner for full-screen HLSL pixel shaders")
# CPack puts the summary first and indents these lines as the control file
# wants.
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "tovu shows the pixel shaders of main.fx in a window and compiles them again"
  "when F5 is pressed, from anywhere on the desktop. Every frame draws a scene"
  "pass into a floating-point target and a final pass to the screen; the"
  "shaders get the time, a noise texture and a volume filled by a texture"
  "shader of the same file. tovu-compile checks a shader file from an editor;"
  "tovu-render renders its frames to PNG files with no display.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The dependencies are the packages of the shared libraries the binaries
# need, as dpkg-shlibdeps finds them: nothing is listed by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
