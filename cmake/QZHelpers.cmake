# Helpers that place every deliverable in the assembled program folder (build/app).

# Warnings for the project's own code.
function(qz_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# A dlopen()ed library: no "lib" prefix, ".so" suffix, written into the program folder.
# Only the names listed in EXPORTS are visible (a version script hides everything else,
# also what static libraries and inline template code would otherwise leak).
function(qz_add_module name)
  cmake_parse_arguments(ARG "" "OUTPUT_DIR" "SOURCES;EXPORTS;LIBS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  if(NOT ARG_OUTPUT_DIR)
    set(ARG_OUTPUT_DIR ${QZ_APP_DIR})
  endif()
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  qz_warnings(${name})
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.exports.map)
  list(JOIN ARG_EXPORTS ";\n    " body)
  file(WRITE ${script}.in "{\n  global:\n    ${body};\n  local: *;\n};\n")
  configure_file(${script}.in ${script} COPYONLY)
  target_link_options(${name} PRIVATE "LINKER:--version-script=${script}" "LINKER:--no-undefined")
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${script})
endfunction()

# A program of the suite, written into the program folder.
function(qz_add_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QZ_APP_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  qz_warnings(${name})
endfunction()

# Reads the export names of one module from its list file (one "X(Name, ...)" or "XO(...)" a line).
function(qz_export_names out_var list_name)
  file(STRINGS ${QZ_EXPORT_LISTS}/${list_name}Exports.def lines REGEX "^[ \t]*XO?\\(")
  set(names)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*XO?\\(([A-Za-z0-9_]+).*" "\\1" n "${line}")
    list(APPEND names ${n})
  endforeach()
  set(${out_var} ${names} PARENT_SCOPE)
endfunction()

# The export lists shared by the binders and the libraries that provide the exports.
set(QZ_EXPORT_LISTS ${CMAKE_SOURCE_DIR}/shared/include/qz/exports)

# A library of test helper sources that several test programs share, compiled once. A test
# program that lists one of these sources in qz_add_test links the library instead of compiling
# the source again, so the test directories keep naming the helpers they use.
function(qz_add_test_helpers name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC qztestsupport ${ARG_LIBS})
  qz_warnings(${name})
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(path MATCHES "\\.cpp$")
      set_property(GLOBAL PROPERTY "QZ_TEST_HELPER:${path}" ${name})
    endif()
  endforeach()
endfunction()

# A GoogleTest program run under CTest. Tests are listed when ctest runs, not at build time.
function(qz_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS;DEPENDS" ${ARGN})
  set(sources)
  set(helpers)
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    get_property(helper GLOBAL PROPERTY "QZ_TEST_HELPER:${path}")
    if(helper)
      list(APPEND helpers ${helper})
    else()
      list(APPEND sources ${source})
    endif()
  endforeach()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE qztestsupport ${helpers} ${ARG_LIBS})
  qz_warnings(${name})
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  # Tests on the one MariaDB test database take turns; their names say where they run, since
  # the same test may also run on SQLite in another program.
  set(prefix "")
  if("mariadb" IN_LIST ARG_LABELS)
    list(APPEND properties RESOURCE_LOCK mariadb)
    set(prefix "mariadb.")
  endif()
  if("postgres" IN_LIST ARG_LABELS)
    list(APPEND properties RESOURCE_LOCK postgres)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${prefix}" PROPERTIES ${properties})
endfunction()
