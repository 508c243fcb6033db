# Precompiled headers. Most sources of the tree include Qt's widget and
# graphics-view headers, and every test GoogleTest's; parsing them is most of
# what a small source costs. A few header sets are precompiled once per build
# and each is reused by every target that fits it:
#
#   libraries (hidden symbols, position-independent code) whose sources see
#     Qt Widgets: the standard library and Qt's widget headers;
#   test programs: the standard library and GoogleTest, and Qt's widget
#     headers for those whose sources see Qt Widgets.
#
# GCC takes a precompiled header only where it was made with the same
# code-generation options (-fPIC or -fPIE, -O, sanitizers) and where each
# macro that its headers test is defined the same way (QT_NO_DEBUG,
# _REENTRANT, ...). So every set is made by an anchor target of its own kind
# that links the same Qt level (none, Qt Core, Qt Widgets) and carries the
# same outside options (a package's -D_REENTRANT, say) as the targets that
# reuse it: one anchor per such combination. Should a target still not fit,
# GCC says so (-Winvalid-pch) and reads the headers itself.
#
# A forced header comes before a source's own includes, so the sets hold only
# headers that every source may see first: the standard library, GoogleTest,
# and Qt only for targets that see Qt Widgets (a header of ours may use Qt's
# keywords `slots` or `signals` as names where it sees no Qt); never X11 or
# our own headers.
#
# velvane_precompile_headers() runs once, after every target is defined.

set(VELVANE_PCH_STD
  <algorithm> <array> <atomic> <chrono> <cstdint> <cstring> <functional> <map> <memory> <mutex>
  <string> <thread> <utility> <vector>)
set(VELVANE_PCH_QT_WIDGETS
  <QtCore/QByteArray> <QtCore/QCoreApplication> <QtCore/QFile> <QtCore/QList> <QtCore/QMargins>
  <QtCore/QObject> <QtCore/QPointer> <QtCore/QRect> <QtCore/QString> <QtCore/QStringList>
  <QtCore/QTimer> <QtCore/QVariant>
  <QtGui/QColor> <QtGui/QFont> <QtGui/QGuiApplication> <QtGui/QImage> <QtGui/QKeyEvent>
  <QtGui/QMouseEvent> <QtGui/QPainter> <QtGui/QPixmap> <QtGui/QScreen> <QtGui/QStandardItemModel>
  <QtWidgets/QApplication> <QtWidgets/QGraphicsScene> <QtWidgets/QGraphicsSceneMouseEvent>
  <QtWidgets/QGraphicsSceneResizeEvent> <QtWidgets/QGraphicsView> <QtWidgets/QGraphicsWidget>
  <QtWidgets/QWidget>)
set(VELVANE_PCH_GTEST <gtest/gtest.h>)
# A set takes some 50 to 200 MB of disk in each build: one that would serve
# fewer sources is not made, and they read their headers themselves.
set(VELVANE_PCH_MIN_SOURCES 20)

# What compiling `target` sees of others: walks the link libraries that give
# usage (not $<LINK_ONLY:...>) and, transitively, their interface link
# libraries. `qt` becomes none, core or widgets; `options` and `definitions`
# what targets other than Qt's and GoogleTest's pass on, with the target's
# own options.
function(_velvane_compile_usage target qt out_options out_definitions)
  get_target_property(queue ${target} LINK_LIBRARIES)
  if(NOT queue)
    set(queue "")
  endif()
  set(seen "")
  set(level none)
  set(options "")
  set(definitions "")
  while(queue)
    list(POP_FRONT queue item)
    # Folder markers of link items added from another folder.
    string(REGEX REPLACE "::@\\(.*\\)$" "" item "${item}")
    if(item STREQUAL "" OR item MATCHES "^::@" OR item MATCHES "^\\$<LINK_ONLY:" OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    # Imported targets found in a folder are known in that folder only:
    # Qt's by their name (every module needs Qt Core, a widget module Qt
    # Widgets), a package's by the flags pkg-config gave it, which the cache
    # keeps.
    if(item MATCHES "^Qt6::.*Widgets$")
      set(level widgets)
    elseif(item MATCHES "^Qt6::" AND level STREQUAL "none")
      set(level core)
    elseif(item MATCHES "^PkgConfig::(.+)$" AND NOT TARGET ${item})
      list(APPEND options $CACHE{${CMAKE_MATCH_1}_CFLAGS_OTHER})
    endif()
    if(NOT TARGET ${item})
      continue()
    endif()
    if(NOT item MATCHES "^(Qt6?|GTest)::")
      get_target_property(values ${item} INTERFACE_COMPILE_OPTIONS)
      if(values)
        list(APPEND options ${values})
      endif()
      get_target_property(values ${item} INTERFACE_COMPILE_DEFINITIONS)
      if(values)
        list(APPEND definitions ${values})
      endif()
    endif()
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
    endif()
    get_target_property(interface ${item} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND queue ${interface})
    endif()
  endwhile()
  get_target_property(own ${target} COMPILE_OPTIONS)
  if(own)
    list(APPEND options ${own})
  endif()
  foreach(list options definitions)
    list(REMOVE_DUPLICATES ${list})
    list(SORT ${list})
  endforeach()
  set(${qt} ${level} PARENT_SCOPE)
  set(${out_options} "${options}" PARENT_SCOPE)
  set(${out_definitions} "${definitions}" PARENT_SCOPE)
endfunction()

# The anchor of a set: `kind` library or test, Qt level, options and
# definitions. Made on first use; the same combination gets the same anchor.
function(_velvane_pch_anchor kind qt options definitions out)
  string(MD5 key "${kind}|${qt}|${options}|${definitions}")
  get_property(anchor GLOBAL PROPERTY VELVANE_PCH_ANCHOR_${key})
  if(anchor)
    set(${out} ${anchor} PARENT_SCOPE)
    return()
  endif()
  get_property(count GLOBAL PROPERTY VELVANE_PCH_ANCHOR_COUNT)
  if(NOT count)
    set(count 0)
  endif()
  math(EXPR count "${count} + 1")
  set_property(GLOBAL PROPERTY VELVANE_PCH_ANCHOR_COUNT ${count})
  set(anchor velvane_pch_${kind}_${qt}_${count})
  set(source ${CMAKE_BINARY_DIR}/velvane_pch/${anchor}.cpp)
  set(headers ${VELVANE_PCH_STD})
  if(qt STREQUAL "widgets")
    list(APPEND headers ${VELVANE_PCH_QT_WIDGETS})
  endif()
  if(kind STREQUAL "library")
    file(CONFIGURE OUTPUT ${source} CONTENT "// The anchor of a precompiled header set.\n")
    add_library(${anchor} OBJECT ${source})
    velvane_target_defaults(${anchor})
  else()
    file(CONFIGURE OUTPUT ${source} CONTENT "// The anchor of a precompiled header set.\nint main() { return 0; }\n")
    add_executable(${anchor} ${source})
    set_target_properties(${anchor} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/velvane_pch)
    target_link_libraries(${anchor} PRIVATE GTest::gtest GTest::gmock)
    list(APPEND headers ${VELVANE_PCH_GTEST})
  endif()
  set_target_properties(${anchor} PROPERTIES AUTOMOC OFF AUTORCC OFF)
  if(qt STREQUAL "widgets")
    target_link_libraries(${anchor} PRIVATE Qt6::Widgets)
  elseif(qt STREQUAL "core")
    target_link_libraries(${anchor} PRIVATE Qt6::Core)
  endif()
  target_compile_options(${anchor} PRIVATE ${options})
  target_compile_definitions(${anchor} PRIVATE ${definitions})
  target_precompile_headers(${anchor} PRIVATE ${headers})
  set_property(GLOBAL PROPERTY VELVANE_PCH_ANCHOR_${key} ${anchor})
  set(${out} ${anchor} PARENT_SCOPE)
endfunction()

function(velvane_precompile_headers)
  velvane_targets_below(${CMAKE_SOURCE_DIR} targets)
  # GoogleTest's targets are known only where it was found.
  get_property(tests GLOBAL PROPERTY VELVANE_TEST_TARGETS)
  if(tests)
    find_package(GTest REQUIRED)
  endif()
  # First the set each target would take and how many sources each set
  # would serve; then the anchors, for the sets worth their disk.
  set(candidates "")
  foreach(target IN LISTS targets)
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(type ${target} TYPE)
    if(own OR reused OR target MATCHES "^velvane_pch_")
      continue()
    endif()
    set(kind "")
    if(target IN_LIST tests)
      set(kind test)
    elseif(type MATCHES "^(SHARED|STATIC|OBJECT|MODULE)_LIBRARY$")
      get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
      get_target_property(inlines ${target} VISIBILITY_INLINES_HIDDEN)
      get_target_property(pic ${target} POSITION_INDEPENDENT_CODE)
      if(visibility STREQUAL "hidden" AND inlines AND pic)
        set(kind library)
      endif()
    endif()
    if(NOT kind)
      continue()
    endif()
    _velvane_compile_usage(${target} qt options definitions)
    # The standard headers alone save a library's source too little for a
    # set of its own.
    if(kind STREQUAL "library" AND NOT qt STREQUAL "widgets")
      continue()
    endif()
    # Generator expressions may give the target and an anchor different
    # values: such a target reads its headers itself.
    if("${options}${definitions}" MATCHES "\\$<")
      continue()
    endif()
    string(MD5 key "${kind}|${qt}|${options}|${definitions}")
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "[.](c|cc|cpp|cxx)$")
    list(LENGTH sources count)
    get_property(total GLOBAL PROPERTY VELVANE_PCH_SOURCES_${key})
    if(NOT total)
      set(total 0)
    endif()
    math(EXPR total "${total} + ${count}")
    set_property(GLOBAL PROPERTY VELVANE_PCH_SOURCES_${key} ${total})
    set_property(GLOBAL PROPERTY VELVANE_PCH_KIND_${key} ${kind})
    set_property(GLOBAL PROPERTY VELVANE_PCH_QT_${key} ${qt})
    set_property(GLOBAL PROPERTY VELVANE_PCH_OPTIONS_${key} "${options}")
    set_property(GLOBAL PROPERTY VELVANE_PCH_DEFINITIONS_${key} "${definitions}")
    list(APPEND candidates ${target}:${key})
  endforeach()
  foreach(candidate IN LISTS candidates)
    string(REPLACE ":" ";" candidate "${candidate}")
    list(GET candidate 0 target)
    list(GET candidate 1 key)
    get_property(total GLOBAL PROPERTY VELVANE_PCH_SOURCES_${key})
    if(total LESS VELVANE_PCH_MIN_SOURCES)
      continue()
    endif()
    foreach(part KIND QT OPTIONS DEFINITIONS)
      get_property(${part} GLOBAL PROPERTY VELVANE_PCH_${part}_${key})
    endforeach()
    _velvane_pch_anchor(${KIND} ${QT} "${OPTIONS}" "${DEFINITIONS}" anchor)
    target_precompile_headers(${target} REUSE_FROM ${anchor})
  endforeach()
endfunction()
