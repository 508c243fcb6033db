# Build rules shared by every deliverable.

set(VELVANE_WARNINGS -Wall -Wextra -Wshadow=local -Wnon-virtual-dtor -Wformat=2 -Wno-unused-parameter)

if(VELVANE_SANITIZE)
  string(REPLACE "," ";" _velvane_san_list "${VELVANE_SANITIZE}")
  foreach(_san IN LISTS _velvane_san_list)
    add_compile_options(-fsanitize=${_san})
    add_link_options(-fsanitize=${_san})
  endforeach()
  add_compile_options(-fno-omit-frame-pointer -fno-sanitize-recover=undefined)
endif()

# Debug sections are most of every object and test binary; compressed, the
# three builds (plain, ASan, TSan) fit side by side on a small disk.
add_compile_options(-gz)
add_link_options(-Wl,--compress-debug-sections=zlib)

# Hidden visibility and RUNPATH $ORIGIN for everything we build: every library
# keeps its own singletons (log writer, caches) and finds its siblings in its
# own folder.
function(velvane_target_defaults target)
  set_target_properties(${target} PROPERTIES
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    BUILD_RPATH "$ORIGIN"
    INSTALL_RPATH "$ORIGIN"
    BUILD_WITH_INSTALL_RPATH ON)
  target_compile_options(${target} PRIVATE ${VELVANE_WARNINGS})
  target_link_options(${target} PRIVATE -Wl,--enable-new-dtags)
endfunction()

# Every deliverable, translation included, joins the list of what the
# installed program is made of (the target velvane_program builds them all):
# the program loads each library at run time, the engines through castkit.
function(velvane_product target)
  set_property(GLOBAL APPEND PROPERTY VELVANE_PRODUCT_TARGETS ${target})
endfunction()

# velvane_targets_below(<folder> <out>): every target defined in the folder
# and below it, for the passes that run once all targets are known.
function(velvane_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    velvane_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# velvane_library(<Name> [PLUGIN] SOURCES ... [LIBS ...])
# A deliverable: lib<name in lower case>.so in the output folder.
function(velvane_library name)
  cmake_parse_arguments(ARG "PLUGIN" "" "SOURCES;LIBS" ${ARGN})
  string(TOLOWER ${name} lower)
  add_library(${lower} SHARED ${ARG_SOURCES})
  set_target_properties(${lower} PROPERTIES OUTPUT_NAME ${lower})
  velvane_target_defaults(${lower})
  target_link_options(${lower} PRIVATE -Wl,--no-undefined)
  if(ARG_LIBS)
    target_link_libraries(${lower} PRIVATE ${ARG_LIBS})
  endif()
  velvane_product(${lower})
endfunction()

# velvane_executable(<name> SOURCES ... [LIBS ...])
function(velvane_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  velvane_target_defaults(${name})
  if(ARG_LIBS)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  endif()
  velvane_product(${name})
endfunction()

# velvane_use_logwriter(<target>)
# Puts the log writer into the target: each module gets its own writer, its
# own copy of the code and of the writer's state, hidden from the others. The
# writer is compiled once (position-independent, hidden symbols), not again
# for every module and test: an object library, whose objects go into every
# target that links it, as its own sources would. An object library passes
# on no objects it links, so one gets the sources themselves.
set(VELVANE_LOGWRITER_SOURCES
  ${CMAKE_SOURCE_DIR}/logwriter/logger.cpp
  ${CMAKE_SOURCE_DIR}/logwriter/logfile.cpp
  ${CMAKE_SOURCE_DIR}/logwriter/logredaction.cpp)
function(velvane_use_logwriter target)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/logwriter)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "OBJECT_LIBRARY")
    target_sources(${target} PRIVATE ${VELVANE_LOGWRITER_SOURCES})
    target_link_libraries(${target} PRIVATE kxplat)
    return()
  endif()
  if(NOT TARGET velvane_logwriter)
    add_library(velvane_logwriter OBJECT ${VELVANE_LOGWRITER_SOURCES})
    velvane_target_defaults(velvane_logwriter)
    set_target_properties(velvane_logwriter PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF)
    target_include_directories(velvane_logwriter PUBLIC ${CMAKE_SOURCE_DIR}/logwriter)
    target_link_libraries(velvane_logwriter PUBLIC kxplat)
  endif()
  target_link_libraries(${target} PRIVATE velvane_logwriter kxplat)
endfunction()

# velvane_translation(<target> SOURCE <file.ts> OUTPUT <file.qm>)
# Compiles a translation with lrelease at build time.
find_program(VELVANE_LRELEASE NAMES lrelease lrelease-qt6 HINTS /usr/lib/qt6/bin REQUIRED)
function(velvane_translation target)
  cmake_parse_arguments(ARG "" "SOURCE;OUTPUT" "" ${ARGN})
  get_filename_component(out_dir ${ARG_OUTPUT} DIRECTORY)
  add_custom_command(OUTPUT ${ARG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${VELVANE_LRELEASE} -silent ${ARG_SOURCE} -qm ${ARG_OUTPUT}
    DEPENDS ${ARG_SOURCE}
    VERBATIM)
  add_custom_target(${target} DEPENDS ${ARG_OUTPUT})
  velvane_product(${target})
endfunction()
