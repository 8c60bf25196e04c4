# The first install rule, in the top folder's install script so that it runs
# before any other: cmake --install copies what the build made, and with any
# of it missing it stops before it has copied anything, in one line that
# says what to run. Never half a tree.
install(CODE "
  foreach(built [[$<TARGET_FILE:demo>]] [[${CMAKE_BINARY_DIR}/packaging/lumova.6.gz]])
    if(NOT EXISTS \"\${built}\")
      message(FATAL_ERROR \" lumova: the build is not finished (no \${built}), so nothing was installed: run cmake --build ${CMAKE_BINARY_DIR} first\")
    endif()
  endforeach()")
