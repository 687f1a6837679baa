# The D3DX side of gfx/gl: the compiler without a device (label unit), the
# fills and the texture shader on a real device (label gl).
add_executable(d3dx_compile_tests
  ${CMAKE_CURRENT_LIST_DIR}/d3dx_compile_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/d3dx_bad_input_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/d3dx_prepass_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/d3dx_preprocess_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/d3dx_refusals_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/d3dx_container_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/d3dx_tovu_compile_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/d3dx_editor_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/d3dx_mistakes_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/d3dx_reload_stages_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/d3dx_compile_ahead_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/d3dx_test_support.cpp
)
target_link_libraries(d3dx_compile_tests PRIVATE gfx_d3dx tovu_test_support GTest::gtest_main)
target_compile_definitions(d3dx_compile_tests PRIVATE
  TOVU_SHADER_DIR="${PROJECT_SOURCE_DIR}/tests/shaders"
  TOVU_README="${PROJECT_SOURCE_DIR}/README.md"
  TOVU_COMPILE_TOOL="$<TARGET_FILE:tovu-compile>")
add_dependencies(d3dx_compile_tests tovu-compile tovu-compile-worker)
tovu_discover_tests(TARGET d3dx_compile_tests LABEL unit TIMEOUT 60)

# The fills, the texture shader and compiled fixtures on a real device.
add_executable(d3dx_fill_tests ${CMAKE_CURRENT_LIST_DIR}/d3dx_fill_test.cpp)
target_link_libraries(d3dx_fill_tests PRIVATE device_test_support tovu_noise_generator GTest::gtest_main)
target_compile_definitions(d3dx_fill_tests PRIVATE TOVU_SHADER_DIR="${PROJECT_SOURCE_DIR}/tests/shaders")
add_dependencies(d3dx_fill_tests tovu-compile-worker)
tovu_discover_display_tests(TARGET d3dx_fill_tests LABEL gl)

# Fixtures of tests/shaders/binding: judged by tovu-compile, drawn by the
# device with the registers and stages that tell each binding apart.
add_executable(d3dx_binding_tests ${CMAKE_CURRENT_LIST_DIR}/d3dx_binding_test.cpp)
target_link_libraries(d3dx_binding_tests PRIVATE device_test_support GTest::gtest_main)
target_compile_definitions(d3dx_binding_tests PRIVATE
  TOVU_SHADER_DIR="${PROJECT_SOURCE_DIR}/tests/shaders"
  TOVU_COMPILE_TOOL="$<TARGET_FILE:tovu-compile>")
add_dependencies(d3dx_binding_tests tovu-compile tovu-compile-worker)
tovu_discover_display_tests(TARGET d3dx_binding_tests LABEL gl)

# What compiled HLSL computes on a real device, against the documented values.
add_executable(hlsl_semantics_tests ${CMAKE_CURRENT_LIST_DIR}/hlsl_semantics_test.cpp)
target_link_libraries(hlsl_semantics_tests PRIVATE device_test_support GTest::gtest_main)
add_dependencies(hlsl_semantics_tests tovu-compile-worker)
tovu_discover_display_tests(TARGET hlsl_semantics_tests LABEL gl)

# Render targets into memory and into PNG and PFM files.
add_executable(d3dx_save_tests ${CMAKE_CURRENT_LIST_DIR}/d3dx_save_test.cpp)
target_link_libraries(d3dx_save_tests PRIVATE device_test_support tovu_image_files GTest::gtest_main)
add_dependencies(d3dx_save_tests tovu-compile-worker)
tovu_discover_display_tests(TARGET d3dx_save_tests LABEL gl)

# tovu-render with no display, against the program's frame through the device.
add_executable(render_tool_tests ${CMAKE_CURRENT_LIST_DIR}/render_tool_test.cpp)
target_link_libraries(render_tool_tests PRIVATE tovu_frame tovu_resources device_test_support tovu_image_files
                                                GTest::gtest_main)
target_compile_definitions(render_tool_tests PRIVATE
  TOVU_RENDER_TOOL="$<TARGET_FILE:tovu-render>"
  TOVU_EXAMPLE_SHADER="${PROJECT_SOURCE_DIR}/examples/main.fx")
add_dependencies(render_tool_tests tovu-render tovu-compile-worker)
tovu_discover_display_tests(TARGET render_tool_tests LABEL gl TIMEOUT 240)

# The PNG encoder of D3DXSaveSurfaceToFileA, read back by libpng and
# ImageMagick; no device.
add_executable(d3dx_png_tests ${CMAKE_CURRENT_LIST_DIR}/d3dx_png_test.cpp)
target_link_libraries(d3dx_png_tests PRIVATE gfx_d3dx_image_files tovu_image_files tovu_test_support GTest::gtest_main)
tovu_discover_tests(TARGET d3dx_png_tests LABEL unit TIMEOUT 120)
