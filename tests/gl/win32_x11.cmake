# The Win32 layer on X11, driven from outside through the X server: another
# client injects keys with XTest, sends close requests, destroys windows and
# reads them back. Each test runs in its own process, and so on its own
# Xvfb, since injected keys change the key state of the whole server; those
# that need no display or kill one set DISPLAY themselves.
find_package(X11 REQUIRED)

add_executable(x11_layer_tests
  ${CMAKE_CURRENT_LIST_DIR}/x11_test_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_window_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_message_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_key_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_async_key_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_screen_saver_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_system_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_display_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_save_watch_test.cpp)
target_link_libraries(x11_layer_tests PRIVATE win32_x11 tovu_test_support X11::Xss X11::Xi
  GTest::gtest_main)
tovu_discover_display_tests(TARGET x11_layer_tests LABEL gl TIMEOUT 60)

# The program code linked with this layer and the fake device: a real
# window around a Direct3D that only records, ended from the keyboard.
add_executable(x11_program_with_fake_direct3d ${PROJECT_SOURCE_DIR}/app/main.cpp)
target_link_libraries(x11_program_with_fake_direct3d PRIVATE tovu_app win32_x11 gfx_fake tovu_version)

add_executable(x11_program_tests ${CMAKE_CURRENT_LIST_DIR}/x11_program_test.cpp)
target_link_libraries(x11_program_tests PRIVATE tovu_test_support GTest::gtest_main)
target_compile_definitions(x11_program_tests PRIVATE
  PROGRAM_WITH_FAKE_DIRECT3D="$<TARGET_FILE:x11_program_with_fake_direct3d>")
add_dependencies(x11_program_tests x11_program_with_fake_direct3d)
tovu_discover_display_tests(TARGET x11_program_tests LABEL gl TIMEOUT 60)
