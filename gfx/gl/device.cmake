# The device side of Direct3D 9 over OpenGL 3.3 core on the X11 window.
find_package(X11 REQUIRED)
add_library(gfx_gl_device STATIC
  ${CMAKE_CURRENT_LIST_DIR}/com_object.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_access.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_depth.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_draw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/direct3d.cpp
  ${CMAKE_CURRENT_LIST_DIR}/format_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gl_context.cpp
  ${CMAKE_CURRENT_LIST_DIR}/live_counts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pixel_shader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/surface.cpp
  ${CMAKE_CURRENT_LIST_DIR}/texture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vertex_program.cpp
  ${CMAKE_CURRENT_LIST_DIR}/volume_texture.cpp)
target_link_libraries(gfx_gl_device PUBLIC OpenGL::OpenGL OpenGL::GLX X11::X11)
if(TARGET win32_x11)
  target_link_libraries(gfx_gl_device PUBLIC win32_x11)
endif()
# The D3DX side is defined after this file; its name resolves at generate time.
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/d3dx.cmake)
  target_link_libraries(gfx_gl_device PUBLIC gfx_gl_d3dx)
endif()

# Read-back of surfaces and textures for the tests; the program never links it.
add_library(gfx_gl_test_readback STATIC ${CMAKE_CURRENT_LIST_DIR}/test_readback.cpp)
target_link_libraries(gfx_gl_test_readback PUBLIC gfx_gl_device)
