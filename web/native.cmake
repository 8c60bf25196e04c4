# The native side of the web build, in the normal tree: the web SDL compiled
# natively (its names in namespace websdl) and held against the real SDL,
# case by case; and the build step that decodes the media for the page.
find_package(ZLIB REQUIRED)
set(WEB_DIR ${CMAKE_CURRENT_LIST_DIR})

add_library(websdl_native STATIC
  ${WEB_DIR}/sdl/core.cpp ${WEB_DIR}/sdl/video.cpp ${WEB_DIR}/sdl/image.cpp ${WEB_DIR}/sdl/mixer.cpp
  ${WEB_DIR}/test/native/platform_native.cpp ${WEB_DIR}/test/native/cases_web.cpp)
# Our own SDL headers, never the real ones.
target_include_directories(websdl_native BEFORE PRIVATE ${WEB_DIR}/include ${WEB_DIR}/sdl ${WEB_DIR}/test/native)
target_compile_definitions(websdl_native PRIVATE WEBSDL_NATIVE=1)

add_executable(web_sdl_tests
  ${WEB_DIR}/test/native/test_websdl.cpp ${WEB_DIR}/test/native/cases_real.cpp ${WEB_DIR}/prepare/prepare_lib.cpp)
target_include_directories(web_sdl_tests PRIVATE ${WEB_DIR}/test/native ${WEB_DIR}/prepare)
target_link_libraries(web_sdl_tests PRIVATE websdl_native PkgConfig::SDL ZLIB::ZLIB GTest::gtest GTest::gtest_main)
target_compile_definitions(web_sdl_tests PRIVATE MEDIA_DIR="${DEMO_MEDIA_DIR}")
gtest_discover_tests(web_sdl_tests
  PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy" LABELS web-native
  DISCOVERY_TIMEOUT 60)
