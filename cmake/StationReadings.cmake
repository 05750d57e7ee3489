# The stations' readings (queries/station_pinyin.h) are written at build time by a host tool that
# asks ICU's transliterator, so that no program loads the transliterator for them. The tool
# compiles the station list itself: a change to the list or to the tool writes them again.
# Sets MORVANE_STATION_READINGS_SOURCE, the written source, for morvane_core.

set(station_readings_dir ${PROJECT_SOURCE_DIR}/tools/station_readings)

add_library(morvane_han_latin STATIC ${station_readings_dir}/han_latin.cpp)
target_include_directories(morvane_han_latin PUBLIC ${station_readings_dir})
target_link_libraries(morvane_han_latin PUBLIC morvane_options PRIVATE ICU::uc ICU::i18n ICU::data)

add_executable(morvane_station_readings ${station_readings_dir}/main.cpp
               ${PROJECT_SOURCE_DIR}/src/queries/station_list.cpp)
target_include_directories(morvane_station_readings PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(morvane_station_readings PRIVATE morvane_han_latin)

set(MORVANE_STATION_READINGS_SOURCE ${CMAKE_BINARY_DIR}/generated/station_readings.cpp)
add_custom_command(
  OUTPUT ${MORVANE_STATION_READINGS_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND morvane_station_readings ${MORVANE_STATION_READINGS_SOURCE}
  DEPENDS morvane_station_readings
  COMMENT "Writing the stations' readings"
  VERBATIM)
# The rule for the source, which morvane_core (another directory) compiles.
add_custom_target(morvane_station_readings_source DEPENDS ${MORVANE_STATION_READINGS_SOURCE})

# The readings against ICU's, and no transliterator in the programs that look stations up.
add_executable(morvane_station_readings_tests ${station_readings_dir}/station_readings_test.cpp)
target_link_libraries(morvane_station_readings_tests PRIVATE morvane_han_latin morvane_core GTest::gtest_main)
gtest_discover_tests(morvane_station_readings_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
set(programs_looking_up_stations $<TARGET_FILE:morvane-query>)
if(MORVANE_BUILD_GUI)
  list(APPEND programs_looking_up_stations $<TARGET_FILE:morvane>)
endif()
add_test(NAME ProgramsLinkNoTransliterator
         COMMAND ${station_readings_dir}/no_transliterator_check.sh ${programs_looking_up_stations})
