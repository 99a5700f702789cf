# Precompiled headers. Most of the build's time goes into parsing the same Qt and GoogleTest
# headers in every source, so they are compiled once per kind of target into a host object
# library and every other target of that kind reuses the host's header (REUSE_FROM).
#
# A precompiled header is only valid for a compile with the same flags, so there is one host per
# set of flags that matter to it:
#   qz_pch_core     Qt Core and Sql: targets that link neither Qt Gui nor Qt Widgets
#   qz_pch_widgets  the same with Qt Gui and Widgets: the windows and the plug-ins
#   qz_pch_tests    the same as qz_pch_widgets with GoogleTest: the test programs (made in
#                   tests/CMakeLists.txt, where GoogleTest is found)
# Every target that links Qt gets -fPIC from Qt (also executables), as the hosts do. A macro
# defined for the host must be defined alike for every target that reuses it, so a host links
# only what all its targets link (Qt Core, GoogleTest for the tests) and sees the headers of the
# other Qt modules through their include folders alone. Headers that read a macro that differs
# between targets (QtTest reads QT_WIDGETS_LIB and QT_TESTCASE_BUILDDIR) stay out. -Winvalid-pch
# makes a compile that cannot use its header say so.
# Targets that do not link Qt (the fake modules, the C reader, the simulator) get none.
#
# The assignment happens once all directories are read (qz_precompile_all, deferred to the end of
# the top directory), so targets added anywhere get it without a line of their own.

# Off by default: on the development machine (a paravirtualised host where a page fault is
# dear) loading a 160-200 MB header into every compile cost 5 % more processor time than parsing
# the headers. Switch it on where a build machine gains from it (tools/test.sh passes the
# environment variable QZ_PRECOMPILE_HEADERS on).
option(QZ_PRECOMPILE_HEADERS "Precompile the Qt and GoogleTest headers" OFF)

# The headers most sources include. A larger header costs every compile that loads it, also
# those that need little of it, so the lists stay at what most sources of each kind use.
set(QZ_PCH_CORE_HEADERS
  <algorithm> <array> <functional> <map> <memory> <optional> <string> <vector>
  <QDate> <QDateTime> <QDir> <QFile> <QHash> <QString> <QStringList> <QVariant>
  <QSqlDatabase> <QSqlError> <QSqlQuery> <QSqlRecord>)
set(QZ_PCH_WIDGET_HEADERS ${QZ_PCH_CORE_HEADERS}
  <QApplication> <QComboBox> <QDialog> <QLabel> <QLineEdit> <QPushButton> <QBoxLayout> <QWidget>)
set(QZ_PCH_TEST_HEADERS ${QZ_PCH_CORE_HEADERS} <QTemporaryDir> <QWidget> <gtest/gtest.h>)

# An object library that only compiles the header list for others to reuse.
# LIBS are linked (their macros must be those of every reusing target); HEADERS_OF are targets
# whose include folders the header list needs.
function(qz_pch_host name)
  cmake_parse_arguments(ARG "" "" "HEADERS;LIBS;HEADERS_OF" ${ARGN})
  if(NOT QZ_PRECOMPILE_HEADERS)
    return()
  endif()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Compiled only for the precompiled header of ${name}.\n")
  add_library(${name} OBJECT ${source})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  foreach(lib IN LISTS ARG_HEADERS_OF)
    target_include_directories(${name} SYSTEM PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  target_compile_options(${name} PRIVATE -Winvalid-pch)
  set(headers)
  foreach(h IN LISTS ARG_HEADERS)
    list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
  endforeach()
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

# The names of everything target links, directly or through the libraries it links.
function(_qz_link_closure target out_var)
  set(seen)
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      list(APPEND seen ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    set(libs)
    get_target_property(imported ${t} IMPORTED)
    get_target_property(type ${t} TYPE)
    if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(l ${t} LINK_LIBRARIES)
      if(l)
        list(APPEND libs ${l})
      endif()
    endif()
    get_target_property(l ${t} INTERFACE_LINK_LIBRARIES)
    if(l)
      list(APPEND libs ${l})
    endif()
    foreach(lib IN LISTS libs)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
      if(lib MATCHES "^(::@|\\$<)" OR lib IN_LIST seen)
        continue()
      endif()
      list(APPEND queue ${lib})
    endforeach()
  endwhile()
  set(${out_var} ${seen} PARENT_SCOPE)
endfunction()

function(_qz_directory_targets dir out_var)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _qz_directory_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out_var} ${targets} PARENT_SCOPE)
endfunction()

# Gives every compiled target that links Qt the precompiled header of its kind.
function(qz_precompile_all)
  if(NOT QZ_PRECOMPILE_HEADERS)
    return()
  endif()
  _qz_directory_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
       OR t MATCHES "^qz_pch_")
      continue()
    endif()
    get_target_property(own ${t} PRECOMPILE_HEADERS)
    get_target_property(reuse ${t} PRECOMPILE_HEADERS_REUSE_FROM)
    if(own OR reuse)
      continue()
    endif()
    _qz_link_closure(${t} closure)
    set(host)
    if("GTest::gtest" IN_LIST closure OR "GTest::GTest" IN_LIST closure)
      if(TARGET qz_pch_tests)
        set(host qz_pch_tests)
      endif()
    elseif("Qt6::Widgets" IN_LIST closure OR "Qt6::Gui" IN_LIST closure)
      set(host qz_pch_widgets)
    elseif("Qt6::Core" IN_LIST closure OR "Qt6::Sql" IN_LIST closure OR "Qt6::Network" IN_LIST closure)
      set(host qz_pch_core)
    endif()
    if(host)
      target_precompile_headers(${t} REUSE_FROM ${host})
      target_compile_options(${t} PRIVATE -Winvalid-pch)
      # The moc sources of a target are mostly empty: loading the header would cost them more
      # than the little they parse.
      get_target_property(automoc ${t} AUTOMOC)
      if(automoc)
        get_target_property(binary_dir ${t} BINARY_DIR)
        set_source_files_properties(${binary_dir}/${t}_autogen/mocs_compilation.cpp
          TARGET_DIRECTORY ${t} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endif()
  endforeach()
endfunction()

qz_pch_host(qz_pch_core HEADERS ${QZ_PCH_CORE_HEADERS} LIBS Qt6::Core HEADERS_OF Qt6::Sql)
qz_pch_host(qz_pch_widgets HEADERS ${QZ_PCH_WIDGET_HEADERS} LIBS Qt6::Core
  HEADERS_OF Qt6::Sql Qt6::Gui Qt6::Widgets)
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qz_precompile_all)
