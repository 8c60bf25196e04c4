# The desktop build's own start-up pieces (src/desktop): the window's name,
# class and icon, the quiet sound and display libraries, the advice for a
# wrong folder. The icon is the generator's 48-pixel PNG, built into the
# program; CMake configures again when it changes.
set(DEMO_ICON ${CMAKE_CURRENT_LIST_DIR}/../../media/icon_48.png)
get_filename_component(DEMO_ICON ${DEMO_ICON} ABSOLUTE)
get_filename_component(DEMO_ICON_NAME ${DEMO_ICON} NAME)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DEMO_ICON})
file(READ ${DEMO_ICON} demo_icon_hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," DEMO_ICON_BYTES "${demo_icon_hex}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/icon.cpp.in ${CMAKE_BINARY_DIR}/generated/icon.cpp @ONLY)
target_sources(demo_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/desktop.cpp ${CMAKE_BINARY_DIR}/generated/icon.cpp)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/desktop.cpp ${CMAKE_BINARY_DIR}/generated/icon.cpp
  PROPERTIES UNITY_GROUP second_half)
