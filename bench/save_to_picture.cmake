# The save-to-picture benchmark: the real tovu on the example, timed from a
# save of main.fx to the window's new picture, through F5 and through the
# save watch. Needs an X display: run it through tests/with-xvfb.
add_executable(save_to_picture_benchmark
  ${CMAKE_CURRENT_LIST_DIR}/save_to_picture_benchmark.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shader_edits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reload_runs.cpp)
target_link_libraries(save_to_picture_benchmark PRIVATE tovu_test_support)
target_compile_definitions(save_to_picture_benchmark PRIVATE TOVU_BINARY="$<TARGET_FILE:tovu>"
  TOVU_EXAMPLE_SHADER="${PROJECT_SOURCE_DIR}/examples/main.fx")
add_dependencies(save_to_picture_benchmark tovu tovu-compile-worker)
