# The reload benchmark: one full reload of the example and its first frame
# through our layer against the bare compiles, the volume fill and the frame
# in straight GL. Needs an X display: run it through tests/with-xvfb.
add_executable(reload_benchmark
  ${CMAKE_CURRENT_LIST_DIR}/reload_benchmark.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reload_through_layer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reload_gl_floor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shader_edits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reload_runs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_workload.cpp)
# NOTE: glslang's headers compile setEnvTargetHlslFunctionality1() out
# unless ENABLE_HLSL is defined.
target_compile_definitions(reload_benchmark PRIVATE ENABLE_HLSL
  TOVU_EXAMPLE_SHADER="${PROJECT_SOURCE_DIR}/examples/main.fx")
target_link_libraries(reload_benchmark PRIVATE device_test_support tovu_noise_generator tovu_test_support)
add_dependencies(reload_benchmark tovu-compile-worker)
# NOTE: it uses glslang's classes, which are built without RTTI, as
# gfx_hlsl does (gfx/hlsl/CMakeLists.txt): no vptr check of the sanitizers.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(reload_benchmark PRIVATE -fno-sanitize=vptr)
endif()
