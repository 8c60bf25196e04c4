# The native side of the web build, in the normal tree: the web SDL compiled
# natively (its names in namespace websdl) and held against the real SDL,
# case by case; and the build step that decodes the media for the page.
find_package(ZLIB REQUIRED)
set(WEB_DIR ${CMAKE_CURRENT_LIST_DIR})

add_library(websdl_native STATIC
  ${WEB_DIR}/sdl/core.cpp ${WEB_DIR}/sdl/init.cpp ${WEB_DIR}/sdl/video.cpp ${WEB_DIR}/sdl/image.cpp
  ${WEB_DIR}/sdl/mixer.cpp
  ${WEB_DIR}/test/native/platform_native.cpp ${WEB_DIR}/test/native/cases_web.cpp)
# Our own SDL headers, never the real ones.
target_include_directories(websdl_native BEFORE PRIVATE ${WEB_DIR}/include ${WEB_DIR}/sdl ${WEB_DIR}/test/native)
target_compile_definitions(websdl_native PRIVATE WEBSDL_NATIVE=1)
# The channel choice is SDL_mixer's rule, and the sound log the timeline's
# lines, from playback/.
target_link_libraries(websdl_native PRIVATE playback)

add_executable(web_sdl_tests
  ${WEB_DIR}/test/native/test_websdl.cpp ${WEB_DIR}/test/native/test_prepare.cpp ${WEB_DIR}/test/native/cases_real.cpp
  ${WEB_DIR}/prepare/prepare_lib.cpp
  ${CMAKE_SOURCE_DIR}/src/runtime/picture.cpp ${CMAKE_SOURCE_DIR}/src/runtime/media_files.cpp)
target_include_directories(web_sdl_tests PRIVATE ${WEB_DIR}/test/native ${WEB_DIR}/prepare ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(web_sdl_tests PRIVATE websdl_native PkgConfig::SDL ZLIB::ZLIB GTest::gtest GTest::gtest_main)
target_compile_definitions(web_sdl_tests PRIVATE MEDIA_DIR="${DEMO_MEDIA_DIR}")
gtest_discover_tests(web_sdl_tests
  PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy" LABELS web-native
  DISCOVERY_TIMEOUT 60)

# The page in three browser engines (not under the sanitizers: nothing
# native runs there). web.sh builds the site into build-web/site; npm puts
# the browser driver into web/test/node_modules. Each engine's run on the
# real clock prints the flips per second and the sound latency it saw, as
# measurements, without judging them.
if(NOT DEMO_SANITIZE)
  set(WEB_SITE ${CMAKE_SOURCE_DIR}/build-web/site)
  set(WEB_CHECK /usr/bin/python3 ${WEB_DIR}/test/check_web.py)
  add_test(NAME web_site_builds COMMAND bash ${CMAKE_SOURCE_DIR}/web.sh --build-only)
  set_tests_properties(web_site_builds PROPERTIES FIXTURES_SETUP web_site LABELS web TIMEOUT 1200)
  add_test(NAME web_browser_driver_installs
    COMMAND npm ci --no-audit --no-fund --loglevel=error
    WORKING_DIRECTORY ${WEB_DIR}/test)
  set_tests_properties(web_browser_driver_installs PROPERTIES FIXTURES_SETUP web_driver LABELS web TIMEOUT 600)

  set(WEB_CAPTURE ${CMAKE_CURRENT_BINARY_DIR}/web-capture)
  if(EXISTS ${CMAKE_SOURCE_DIR}/tools/capture/CMakeLists.txt)
    # The native run's frames, one hash per flip, and its timeline: what the
    # page's frames are held against.
    file(MAKE_DIRECTORY ${WEB_CAPTURE})
    add_test(NAME web_native_flip_hashes
      COMMAND $<TARGET_FILE:capture> --media ${DEMO_MEDIA_DIR} --flip-hashes ${WEB_CAPTURE}/flips.txt
              --timeline ${WEB_CAPTURE}/timeline.txt)
    set_tests_properties(web_native_flip_hashes PROPERTIES FIXTURES_SETUP web_native LABELS web TIMEOUT 300)
  endif()

  foreach(engine chromium firefox webkit)
    set(work ${CMAKE_CURRENT_BINARY_DIR}/web-${engine})
    add_test(NAME web_${engine}_plays_in_real_time COMMAND ${WEB_CHECK} ${engine} real ${WEB_SITE} ${work}/real)
    add_test(NAME web_${engine}_escape_stops_the_run COMMAND ${WEB_CHECK} ${engine} escape ${WEB_SITE} ${work}/escape)
    add_test(NAME web_${engine}_says_what_is_missing COMMAND ${WEB_CHECK} ${engine} missing ${WEB_SITE} ${work}/missing)
    set_tests_properties(web_${engine}_plays_in_real_time web_${engine}_escape_stops_the_run
      web_${engine}_says_what_is_missing PROPERTIES FIXTURES_REQUIRED "web_site;web_driver" LABELS web TIMEOUT 300)
    if(EXISTS ${CMAKE_SOURCE_DIR}/tools/capture/CMakeLists.txt)
      add_test(NAME web_${engine}_frames_match_native_capture
        COMMAND ${WEB_CHECK} ${engine} frames ${WEB_SITE} ${work}/frames ${WEB_CAPTURE}/flips.txt ${WEB_CAPTURE}/timeline.txt)
      set_tests_properties(web_${engine}_frames_match_native_capture PROPERTIES
        FIXTURES_REQUIRED "web_site;web_driver;web_native" LABELS web TIMEOUT 420)
    endif()
  endforeach()
  # The page on a slow network: the bar, a tap before enough has arrived,
  # the first frame before the music's last byte, never a wait for media in
  # mid-run (Chromium under DevTools' network emulation; Firefox and WebKit
  # through the tests' own slow link); and on a network slower than the demo
  # plays, a start held back until the rest can arrive in time.
  foreach(engine chromium firefox webkit)
    add_test(NAME web_${engine}_streams_on_a_slow_network
      COMMAND ${WEB_CHECK} ${engine} stream ${WEB_SITE} ${CMAKE_CURRENT_BINARY_DIR}/web-${engine}/stream)
    set_tests_properties(web_${engine}_streams_on_a_slow_network PROPERTIES
      FIXTURES_REQUIRED "web_site;web_driver" LABELS web TIMEOUT 300)
  endforeach()
  add_test(NAME web_chromium_slow_network_delays_the_start
    COMMAND ${WEB_CHECK} chromium slow ${WEB_SITE} ${CMAKE_CURRENT_BINARY_DIR}/web-chromium/slow)
  set_tests_properties(web_chromium_slow_network_delays_the_start PROPERTIES
    FIXTURES_REQUIRED "web_site;web_driver" LABELS web TIMEOUT 300)
  add_test(NAME web_phone_taps_fits_and_keeps_pace COMMAND ${WEB_CHECK} phone phone ${WEB_SITE} ${CMAKE_CURRENT_BINARY_DIR}/web-phone)
  set_tests_properties(web_phone_taps_fits_and_keeps_pace PROPERTIES
    FIXTURES_REQUIRED "web_site;web_driver" LABELS web TIMEOUT 420)

  # The page's states: the offline copy and the replays (Chromium), the stop
  # control, a hidden tab and Back (a phone).
  add_test(NAME web_chromium_offline_copy_plays_and_replays
    COMMAND ${WEB_CHECK} chromium offline ${WEB_SITE} ${CMAKE_CURRENT_BINARY_DIR}/web-offline)
  add_test(NAME web_phone_stop_control_hidden_tab_and_back
    COMMAND ${WEB_CHECK} phone states ${WEB_SITE} ${CMAKE_CURRENT_BINARY_DIR}/web-states)
  set_tests_properties(web_chromium_offline_copy_plays_and_replays web_phone_stop_control_hidden_tab_and_back
    PROPERTIES FIXTURES_REQUIRED "web_site;web_driver" LABELS web TIMEOUT 420)

  # Delivery: the finishing step on its own; the built site's names, copies,
  # offline list, manifest and tags; its headers from nginx with the shipped
  # rules and from web.sh; Lighthouse.
  set(SERVE_CHECK /usr/bin/python3 ${WEB_DIR}/test/check_serve.py)
  add_test(NAME web_finishing_step COMMAND ${SERVE_CHECK} finish ${CMAKE_CURRENT_BINARY_DIR}/web-finish)
  set_tests_properties(web_finishing_step PROPERTIES LABELS web TIMEOUT 120)
  if(EXISTS ${CMAKE_SOURCE_DIR}/tools/capture/CMakeLists.txt)
    add_test(NAME web_site_names_copies_manifest_and_tags
      COMMAND ${SERVE_CHECK} site ${WEB_SITE} ${CMAKE_CURRENT_BINARY_DIR}/web-site $<TARGET_FILE:capture>)
    set_tests_properties(web_site_names_copies_manifest_and_tags PROPERTIES
      FIXTURES_REQUIRED web_site LABELS web TIMEOUT 300)
  endif()
  add_test(NAME web_nginx_serves_with_the_shipped_rules
    COMMAND ${SERVE_CHECK} nginx ${WEB_SITE} ${CMAKE_CURRENT_BINARY_DIR}/web-nginx)
  add_test(NAME web_sh_rebuilds_nothing_checks_the_port_and_serves
    COMMAND ${SERVE_CHECK} websh ${WEB_SITE} ${CMAKE_CURRENT_BINARY_DIR}/web-sh)
  set_tests_properties(web_nginx_serves_with_the_shipped_rules web_sh_rebuilds_nothing_checks_the_port_and_serves
    PROPERTIES FIXTURES_REQUIRED web_site LABELS web TIMEOUT 600)
  add_test(NAME web_lighthouse_mobile
    COMMAND ${SERVE_CHECK} lighthouse ${WEB_SITE} ${CMAKE_CURRENT_BINARY_DIR}/web-lighthouse)
  set_tests_properties(web_lighthouse_mobile PROPERTIES
    FIXTURES_REQUIRED "web_site;web_driver" LABELS web TIMEOUT 300)
endif()


# The licences the page links to are in the site, the runtime's among them.
if(NOT DEMO_SANITIZE)
  add_test(NAME web_site_links_its_licences
    COMMAND /usr/bin/python3 ${WEB_DIR}/test/check_licences.py ${CMAKE_SOURCE_DIR}/build-web/site)
  set_tests_properties(web_site_links_its_licences PROPERTIES FIXTURES_REQUIRED web_site LABELS web TIMEOUT 60)
endif()
