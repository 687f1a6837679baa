# The frame benchmark: our device's two passes against the same passes in
# straight GL. Needs an X display: run it through tests/with-xvfb.
if(NOT TARGET gfx_gl_device OR NOT TARGET gfx_gl_d3dx OR NOT TARGET win32_x11)
  return()
endif()
add_executable(frame_benchmark
  ${CMAKE_CURRENT_LIST_DIR}/frame_benchmark.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_device_passes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_gl_floor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_window_swap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_workload.cpp)
target_link_libraries(frame_benchmark PRIVATE gfx_gl gfx_gl_test_readback win32_x11)
target_compile_definitions(frame_benchmark PRIVATE
  TOVU_EXAMPLE_SHADER="${PROJECT_SOURCE_DIR}/examples/main.fx")
add_dependencies(frame_benchmark tovu-compile-worker)
