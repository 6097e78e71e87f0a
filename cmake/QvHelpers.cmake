# Small helpers shared by every folder's CMakeLists.txt.

# qv_test(NAME SOURCES ... LIBS ... [LABELS ...] [FIXTURES ...])
# A GoogleTest executable, run by CTest as one entry (under Wine through the
# cross-compiling emulator). FIXTURES names CTest fixtures it needs, such as
# "fakeservice", which starts the loopback fake service first.
function(qv_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;FIXTURES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  qv_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  if(QV_WINDOWS)
    set(tree wine)
  else()
    set(tree native)
  endif()
  # Under Wine a test process very rarely never starts (it waits on the
  # wineserver for good); a short limit lets the test script run it again.
  if(QV_WINDOWS)
    set(limit 120)
  else()
    set(limit 900)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${tree};${T_LABELS}" TIMEOUT ${limit}
    ENVIRONMENT "QV_SOURCE_DIR=${PROJECT_SOURCE_DIR};QV_BINARY_DIR=${PROJECT_BINARY_DIR}")
  if(T_FIXTURES)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${T_FIXTURES}")
  endif()
endfunction()

# qv_warnings(target): the warning set every target of ours builds with.
function(qv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# qv_add_subdirs(dir ...): folders are added once they hold a CMakeLists.txt,
# so a folder that is still empty does not break the configure step.
macro(qv_add_subdirs)
  foreach(d ${ARGN})
    if(EXISTS ${PROJECT_SOURCE_DIR}/${d}/CMakeLists.txt)
      add_subdirectory(${PROJECT_SOURCE_DIR}/${d} ${PROJECT_BINARY_DIR}/${d})
    endif()
  endforeach()
endmacro()

# qv_add_test_dirs(): every folder under ./tests that holds a CMakeLists.txt.
# Several people add test folders side by side without touching one list.
macro(qv_add_test_dirs)
  file(GLOB _qv_test_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*)
  foreach(_d ${_qv_test_dirs})
    if(IS_DIRECTORY ${_d} AND EXISTS ${_d}/CMakeLists.txt AND BUILD_TESTING)
      add_subdirectory(${_d})
    endif()
  endforeach()
endmacro()

# qv_sources(VAR dir): the .cpp files of one folder, with the platform files
# (*_win.cpp only in the Windows tree, *_posix.cpp only natively) sorted out.
function(qv_sources var dir)
  file(GLOB all CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(out "")
  foreach(f ${all})
    if(f MATCHES "_win\\.cpp$" AND NOT QV_WINDOWS)
      continue()
    endif()
    if(f MATCHES "_posix\\.cpp$" AND QV_WINDOWS)
      continue()
    endif()
    list(APPEND out ${f})
  endforeach()
  set(${var} ${out} PARENT_SCOPE)
endfunction()

# qv_ship_stripped(target): a Release build of a shipped Windows program
# ships without its debug sections; they stay beside it as TARGET.exe.debug
# for reading crash reports, named by the program's debug link. Its sections
# are page-aligned in the file, so the image is mapped and paged in as used
# rather than read whole into private memory. Tests check both files and the
# alignment.
function(qv_ship_stripped target)
  if(NOT QV_WINDOWS OR NOT CMAKE_BUILD_TYPE STREQUAL "Release")
    return()
  endif()
  set(exe $<TARGET_FILE:${target}>)
  target_link_options(${target} PRIVATE -Wl,--file-alignment=0x1000)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${exe} ${exe}.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-debug --add-gnu-debuglink=${exe}.debug ${exe}
    VERBATIM)
  if(BUILD_TESTING)
    find_program(QV_OBJDUMP NAMES x86_64-w64-mingw32-objdump REQUIRED)
    add_test(NAME ${target}.stripped
      COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${QV_OBJDUMP} -DEXE=${exe}
              -P ${PROJECT_SOURCE_DIR}/cmake/check_stripped.cmake)
    set_tests_properties(${target}.stripped PROPERTIES LABELS wine)
    add_test(NAME ${target}.mappable
      COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${QV_OBJDUMP} -DEXE=${exe}
              -P ${PROJECT_SOURCE_DIR}/cmake/check_mappable.cmake)
    set_tests_properties(${target}.mappable PROPERTIES LABELS wine)
  endif()
endfunction()
