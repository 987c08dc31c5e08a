include(GoogleTest)

# quorva_add_gtest(<name> SOURCES ... LIBS ... [GUI])
# One GoogleTest binary. GUI binaries link the Qt test main (offscreen QApplication) and their cases
# run one at a time, since they share the settings file beside the test executable.
function(quorva_add_gtest name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  if(ARG_GUI)
    # The Qt test main selects the offscreen platform itself.
    target_link_libraries(${name} PRIVATE quorva_test_qtmain)
    set(lock RESOURCE_LOCK ${name})
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
    set(lock)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 ${lock})
endfunction()
