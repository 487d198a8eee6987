# Precompiled headers: the Qt sources spend about a third of their compile time reading the standard
# library and Qt headers, the rest about a fifth reading the standard library. Every C++ target
# reuses the precompiled header of its kind (the Qt parts it links, and whether it is a test), built
# once by a holder target of that kind that depends on nothing of ours, so it is ready at the start
# of the build.
#
# The headers of a kind are force-included in each of its sources; a source must still include what
# it uses (a build with SCRIVLET_PCH=OFF shows a missing include).
option(SCRIVLET_PCH "Precompile the most included standard, GoogleTest and Qt headers" ON)

# ccache looks a precompiled header up only when told that the build's defines and time macros do
# not change it (nothing here uses __DATE__ or __TIME__); without that every source using one is
# compiled anew. Its own sloppiness setting is kept and the two are added.
set(scrivlet_launcher "")
if(CMAKE_CXX_COMPILER_LAUNCHER)
  list(GET CMAKE_CXX_COMPILER_LAUNCHER 0 scrivlet_launcher)
endif()
if(SCRIVLET_PCH AND scrivlet_launcher MATCHES "(^|/)ccache$")
  execute_process(COMMAND ${scrivlet_launcher} -k sloppiness OUTPUT_VARIABLE scrivlet_sloppiness
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE scrivlet_status)
  if(NOT scrivlet_status EQUAL 0)
    set(scrivlet_sloppiness "")
  endif()
  string(REGEX REPLACE "[ ,]+" "," scrivlet_sloppiness "${scrivlet_sloppiness},pch_defines,time_macros")
  string(REGEX REPLACE "^," "" scrivlet_sloppiness "${scrivlet_sloppiness}")
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=${scrivlet_sloppiness}
      ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# Not <filesystem>: it brings std::quoted, which argument-dependent lookup would then prefer to a
# source's own quoted() for a std::string.
set(SCRIVLET_PCH_CORE <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <fstream>
    <functional> <map> <memory> <mutex> <optional> <set> <sstream> <string> <string_view> <thread> <utility>
    <vector>)
set(SCRIVLET_PCH_GUI <QColor> <QCoreApplication> <QEvent> <QFont> <QFontMetricsF> <QGuiApplication> <QImage>
    <QKeyEvent> <QMouseEvent> <QObject> <QPainter> <QPainterPath> <QPointer> <QScreen> <QString>)
set(SCRIVLET_PCH_WIDGETS <QAbstractButton> <QApplication> <QHBoxLayout> <QLabel> <QLineEdit> <QPushButton>
    <QScrollArea> <QScrollBar> <QVBoxLayout> <QWidget>)
set(SCRIVLET_PCH_TEST <gtest/gtest.h>)

# The tests' own code (the programs that link GoogleTest and their libraries, not the benches) is
# compiled with light optimisation when the build type optimises: it is over half of the release
# build's sources, and compiles in about 85 % of the time at -O1. Not -O0: the linker may keep a test
# program's copies of shared header templates (the JSON code) for the libraries too, and at -O0
# those made a queue test run twenty times slower. The libraries keep the build type's flags.
set(SCRIVLET_TEST_OPTIONS "")
string(TOUPPER "${CMAKE_BUILD_TYPE}" scrivlet_build_type)
if("${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${scrivlet_build_type}}" MATCHES "-O[1-3s]")
  set(SCRIVLET_TEST_OPTIONS -O1)
endif()

# Whether `target` links `lib`, directly or through the libraries it links.
function(scrivlet_links target lib out)
  set(seen "")
  set(queue ${target})
  set(found FALSE)
  while(queue AND NOT found)
    list(POP_FRONT queue t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    if(t STREQUAL lib)
      set(found TRUE)
      break()
    endif()
    get_target_property(imported ${t} IMPORTED)
    get_target_property(type ${t} TYPE)
    set(deps "")
    if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${t} LINK_LIBRARIES)
      if(direct)
        list(APPEND deps ${direct})
      endif()
    endif()
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND deps ${iface})
    endif()
    foreach(d ${deps})
      # $<LINK_ONLY:x> from static libraries' interfaces.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" d "${d}")
      # Imported targets found in a sub-folder (GoogleTest's) are not targets here: their names count.
      if(d STREQUAL lib)
        set(found TRUE)
      elseif(TARGET ${d})
        get_target_property(aliased ${d} ALIASED_TARGET)
        if(aliased)
          set(d ${aliased})
        endif()
        list(APPEND queue ${d})
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(scrivlet_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    scrivlet_targets_below(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Unity builds: a fresh build spends most of its time compiling the same header templates (the JSON
# library, GoogleTest, Qt's containers) and optimising their inline copies once per source file.
# Compiling a target's sources eight to a file does that work once per eight, and takes about a
# third of the processor time. The targets listed in cmake/UnitySkip.cmake compile every file alone
# (the X11 headers' macros, None and Bool among them, break the Qt headers that follow them in a
# batch), and the files listed there keep a file of their own:
# helpers in an unnamed namespace that share a name with another file's of the same target, which
# one translation unit cannot hold twice. A build with SCRIVLET_UNITY=OFF compiles every file alone
# (quicker to rebuild after editing one file, and it shows a missing include the batch hides).
option(SCRIVLET_UNITY "Compile each target's sources in batches (unity build)" ON)
include(${CMAKE_CURRENT_LIST_DIR}/UnitySkip.cmake)

function(scrivlet_unity t)
  if(t IN_LIST SCRIVLET_UNITY_ALONE_TARGETS)
    return()
  endif()
  set_target_properties(${t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  get_target_property(sources ${t} SOURCES)
  get_target_property(dir ${t} SOURCE_DIR)
  foreach(s ${sources})
    cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE path)
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE relative)
    if(relative IN_LIST SCRIVLET_UNITY_SKIP)
      set_source_files_properties(${s} TARGET_DIRECTORY ${t} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# Gives every static library and executable of the tree the precompiled header of its kind, and
# leaves moc out of the targets that do not link Qt (it would scan their sources and compile an empty
# file for each). Called once, after every target is declared and linked.
function(scrivlet_finish_targets)
  scrivlet_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    if(NOT sources)
      continue()
    endif()
    scrivlet_links(${t} Qt6::Core qt)
    if(NOT qt)
      set_target_properties(${t} PROPERTIES AUTOMOC OFF)
    endif()
    scrivlet_links(${t} GTest::gtest test)
    get_target_property(dir ${t} SOURCE_DIR)
    if(test AND NOT dir MATCHES "^${CMAKE_SOURCE_DIR}/bench(/|$)")
      target_compile_options(${t} PRIVATE ${SCRIVLET_TEST_OPTIONS})
    else()
      set(test FALSE)
    endif()
    if(SCRIVLET_UNITY)
      scrivlet_unity(${t})
    endif()
    if(NOT SCRIVLET_PCH)
      continue()
    endif()
    # The GTK test application: one small file, built with -pthread like the accessibility code.
    scrivlet_links(${t} PkgConfig::GTK3 gtk)
    if(gtk)
      continue()
    endif()
    scrivlet_links(${t} Qt6::Widgets widgets)
    scrivlet_links(${t} Qt6::Gui gui)
    set(kind core)
    set(headers ${SCRIVLET_PCH_CORE})
    set(links "")
    if(widgets)
      set(kind widgets)
      list(APPEND headers ${SCRIVLET_PCH_GUI} ${SCRIVLET_PCH_WIDGETS})
      list(APPEND links Qt6::Widgets)
    elseif(gui)
      # Qt's keywords (signals, slots) would break the GLib headers the accessibility and keyring
      # code reads beside Qt Gui: only the standard headers, compiled as Qt compiles (-fPIC).
      set(kind gui)
      list(APPEND links Qt6::Gui)
    endif()
    # The accessibility libraries compile with -pthread, whose _REENTRANT a header must be built with.
    scrivlet_links(${t} PkgConfig::ATSPI atspi)
    if(atspi)
      string(APPEND kind _atspi)
      list(APPEND links PkgConfig::ATSPI)
    endif()
    if(test)
      string(APPEND kind _test)
      list(APPEND headers ${SCRIVLET_PCH_TEST})
      # The tests find GoogleTest in their own folder; its targets are seen only there.
      find_package(GTest REQUIRED)
      list(APPEND links GTest::gtest)
    endif()
    set(holder scrivlet_pch_${kind})
    if(NOT TARGET ${holder})
      add_library(${holder} OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch/Anchor.cpp)
      set_target_properties(${holder} PROPERTIES AUTOMOC OFF)
      target_link_libraries(${holder} PRIVATE ${links})
      target_precompile_headers(${holder} PRIVATE ${headers})
      # A precompiled header is used only by sources compiled with its own optimisation.
      if(test)
        target_compile_options(${holder} PRIVATE ${SCRIVLET_TEST_OPTIONS})
      endif()
    endif()
    target_precompile_headers(${t} REUSE_FROM ${holder})
    # GCC takes the library headers' lines read from a precompiled header for the project's own, so
    # its known false alarms inside the inlined string copies of libstdc++ (which it keeps quiet in
    # system headers) would be reported in the files that use them. Builds with SCRIVLET_PCH=OFF keep
    # these three checks.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${t} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
    endif()
    # Most targets' moc file is empty: loading a precompiled header would be its whole cost.
    get_target_property(automoc ${t} AUTOMOC)
    if(automoc)
      get_target_property(bin ${t} BINARY_DIR)
      set_source_files_properties(${bin}/${t}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${t}
                                  PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()
