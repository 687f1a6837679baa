# The Direct3D 9 device over GL on a private Xvfb with Mesa's llvmpipe.
add_library(device_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/device_test_support.cpp)
target_link_libraries(device_test_support PUBLIC
  gfx_d3dx gfx_gl_test_readback win32_x11 tovu_test_support GTest::gtest)

# What shaders see at each pixel, how samplers read textures, the depth test,
# every format.
add_executable(device_pixel_tests
  ${CMAKE_CURRENT_LIST_DIR}/device_formats_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_pixels_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_sampling_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_depth_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_translation_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_loop_test.cpp)
# Object lifetime, argument rules, scenes, clears, presentation, the frame path,
# the back buffer drawn straight into the window and not.
add_executable(device_object_tests
  ${CMAKE_CURRENT_LIST_DIR}/device_objects_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_frame_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_window_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_present_pacing_test.cpp)
target_link_libraries(device_object_tests PRIVATE tovu_direct3d9_argument_cases)
foreach(suite device_pixel_tests device_object_tests)
  target_link_libraries(${suite} PRIVATE device_test_support GTest::gtest_main)
  add_dependencies(${suite} tovu-compile-worker)
  tovu_discover_display_tests(TARGET ${suite} LABEL gl)
endforeach()
