# cmake -DBIN_DIR=<folder> -DLIBRARIES=<a.so;b.so> -DFORBIDDEN=<regex> -P CheckNeededLibraries.cmake
# Fails when a library of BIN_DIR needs, directly or through another library
# of BIN_DIR, a library whose name matches FORBIDDEN. What the dynamic loader
# maps is what the DT_NEEDED entries name, so they are read from the built
# files (readelf -d) rather than from the build's own description.
cmake_minimum_required(VERSION 3.25)

find_program(READELF NAMES readelf REQUIRED)

# Appends to `out` the DT_NEEDED names of `file`.
function(needed_of file out)
  execute_process(COMMAND ${READELF} -d ${file}
    OUTPUT_VARIABLE dynamic RESULT_VARIABLE result ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "readelf cannot read ${file}: ${error}")
  endif()
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" lines "${dynamic}")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ".*\\[([^]]+)\\]" "\\1" name "${line}")
    list(APPEND names ${name})
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

set(failures "")
foreach(library IN LISTS LIBRARIES)
  if(NOT EXISTS ${BIN_DIR}/${library})
    message(FATAL_ERROR "${BIN_DIR}/${library} is not built")
  endif()
  # Breadth first through our own libraries; each entry keeps the chain that
  # reached it, for the report.
  set(queue ${library})
  set(chain_${library} ${library})
  set(seen ${library})
  while(queue)
    list(POP_FRONT queue current)
    needed_of(${BIN_DIR}/${current} names)
    foreach(name IN LISTS names)
      if(name IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${name})
      set(chain_${name} "${chain_${current}} -> ${name}")
      if(name MATCHES "${FORBIDDEN}")
        list(APPEND failures "${chain_${name}}")
      elseif(EXISTS ${BIN_DIR}/${name})
        list(APPEND queue ${name})
      endif()
    endforeach()
  endwhile()
  message(STATUS "${library} needs: ${seen}")
endforeach()

if(failures)
  list(JOIN failures "\n  " report)
  message(FATAL_ERROR "Libraries that must not load ${FORBIDDEN} do:\n  ${report}")
endif()
