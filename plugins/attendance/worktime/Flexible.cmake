# Flexible working time: the pairing of punches into stages, the period sums and their tables (no
# widgets) are a static library that the tests and the benchmark link; the window is a second one
# that only the plug-in links.
add_library(qzattendance_flexible STATIC
  ${CMAKE_CURRENT_LIST_DIR}/FlexiblePairing.cpp ${CMAKE_CURRENT_LIST_DIR}/FlexiblePairing.h
  ${CMAKE_CURRENT_LIST_DIR}/FlexibleTables.cpp ${CMAKE_CURRENT_LIST_DIR}/FlexibleTables.h
  ${CMAKE_CURRENT_LIST_DIR}/FlexibleSession.cpp ${CMAKE_CURRENT_LIST_DIR}/FlexibleSession.h
  ${CMAKE_CURRENT_LIST_DIR}/FlexibleExport.cpp ${CMAKE_CURRENT_LIST_DIR}/FlexibleExport.h)
target_include_directories(qzattendance_flexible PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(qzattendance_flexible PUBLIC qzattendance_worktime qzattendanceengine qzleaverules qzpickers qzrecords qzreportdata qzsql Qt6::Core Qt6::Sql)
qz_warnings(qzattendance_flexible)

add_library(qzattendance_flexiblewindows STATIC
  ${CMAKE_CURRENT_LIST_DIR}/TfrmTimeAttendanceFlexibleWorkingTime.cpp ${CMAKE_CURRENT_LIST_DIR}/TfrmTimeAttendanceFlexibleWorkingTime.h)
# The window uses the plug-in's own surface and widgets, which the plug-in itself compiles.
target_include_directories(qzattendance_flexiblewindows PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(qzattendance_flexiblewindows PUBLIC qzattendance_flexible qzattendance_worktime qzplugin qzpickers qzrecords qzreportdata qzshared Qt6::Widgets Qt6::Sql)
set_target_properties(qzattendance_flexiblewindows PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC ON)
qz_warnings(qzattendance_flexiblewindows)
