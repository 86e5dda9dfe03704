# Common compile settings: every target of the project links karvo_common_cfg.
add_library(karvo_common_cfg INTERFACE)
target_compile_features(karvo_common_cfg INTERFACE cxx_std_20)
target_include_directories(karvo_common_cfg INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(karvo_common_cfg INTERFACE
  -Wall -Wextra -pedantic -Wnon-virtual-dtor -Woverloaded-virtual
  # GCC 12 at -O2 reports QStringBuilder's copy into QString's shared empty
  # buffer as an overflow; the code path never runs (the size is checked first)
  $<$<CXX_COMPILER_ID:GNU>:-Wno-stringop-overflow>
  $<$<BOOL:${KARVO_WERROR}>:-Werror>)
target_compile_definitions(karvo_common_cfg INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_CAST_FROM_BYTEARRAY
  QT_USE_QSTRINGBUILDER
  QT_DISABLE_DEPRECATED_BEFORE=0x060400)

# karvo_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [GUI])
# One executable per test module, registered with ctest. GoogleTest unless GUI
# (Qt Test) is given. Tests never depend on the working directory: fixtures are
# found through KARVO_TEST_DATA_DIR (the module's data/ folder).
function(karvo_add_test)
  cmake_parse_arguments(T "GUI" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE karvo_common_cfg ${T_LIBS})
  target_compile_definitions(${T_NAME} PRIVATE
    KARVO_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    KARVO_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(T_GUI)
    target_link_libraries(${T_NAME} PRIVATE Qt6::Test)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  else()
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    LABELS "${T_LABELS}")
endfunction()
