# The frame benchmark: the program's frame through our device against the
# same two passes in straight GL. Needs an X display: run it through tests/with-xvfb.
add_executable(frame_benchmark
  ${CMAKE_CURRENT_LIST_DIR}/frame_benchmark.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_through_program.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_gl_floor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_parts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_workload.cpp)
# The device tests' window and presentation parameters serve here too.
target_link_libraries(frame_benchmark PRIVATE tovu_frame device_test_support)
target_compile_definitions(frame_benchmark PRIVATE
  TOVU_EXAMPLE_SHADER="${PROJECT_SOURCE_DIR}/examples/main.fx")
add_dependencies(frame_benchmark tovu-compile-worker)
