# The D3DX9 side of gfx/gl: the HLSL compiler on glslang and SPIRV-Cross, the
# texture shader and the texture fills. gfx_gl_hlsl is the part that runs in
# the compile helper (tools/); gfx_gl_d3dx the part in the program.
find_package(glslang CONFIG REQUIRED)
find_package(SPIRV-Tools-opt REQUIRED)
find_package(spirv_cross_core REQUIRED)
find_package(spirv_cross_glsl REQUIRED)

add_library(gfx_gl_hlsl STATIC
  ${CMAKE_CURRENT_LIST_DIR}/shader_container.cpp
  ${CMAKE_CURRENT_LIST_DIR}/glsl_translation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compile_messages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hlsl_prepass.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hlsl_front_end.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compile_worker_protocol.cpp
)
# NOTE: glslang's headers compile setEnvTargetHlslFunctionality1() out
# unless ENABLE_HLSL is defined.
target_compile_definitions(gfx_gl_hlsl PRIVATE ENABLE_HLSL)
# NOTE: glslang is built without RTTI, so the sanitizer's vptr check (part
# of -fsanitize=undefined) would need type information that does not exist.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(gfx_gl_hlsl PRIVATE -fno-sanitize=vptr)
endif()
target_link_libraries(gfx_gl_hlsl PUBLIC
  glslang::glslang glslang::SPIRV glslang::HLSL glslang::glslang-default-resource-limits
  spirv-cross-glsl spirv-cross-core Threads::Threads)

add_library(gfx_gl_d3dx STATIC
  ${CMAKE_CURRENT_LIST_DIR}/hlsl_includes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hlsl_compiler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compile_worker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/d3dx_buffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/texel_conversion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/texture_fill.cpp
  ${CMAKE_CURRENT_LIST_DIR}/texture_shader.cpp
)
target_link_libraries(gfx_gl_d3dx PUBLIC gfx_gl_hlsl)
if(TARGET gfx_gl_device)
  target_link_libraries(gfx_gl_d3dx PUBLIC gfx_gl_device)
endif()
