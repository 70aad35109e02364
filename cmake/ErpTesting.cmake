# erp_add_test(NAME SOURCES <files...> LIBS <targets...> [QT] [OWN_MAIN])
# One executable per component; CTest runs it whole. QT marks a test that
# creates widgets: it runs on the offscreen platform, never on a display.
# OWN_MAIN: the test brings its own main() (e.g. to create the application first).
# A QT test also reports a modal loop it left unanswered (vcl::DialogScript) as
# a failure of the running test.
function(erp_add_test name)
  cmake_parse_arguments(T "QT;OWN_MAIN" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest)
  if(NOT T_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  if(T_QT AND TARGET erp_vcl)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/DialogScriptFailures.cpp)
    target_link_libraries(${name} PRIVATE erp_vcl)
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set(env "LC_ALL=C.UTF-8;TZ=America/Sao_Paulo;ERP_SOURCE_DIR=${PROJECT_SOURCE_DIR};ERP_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
  if(T_QT)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
endfunction()
