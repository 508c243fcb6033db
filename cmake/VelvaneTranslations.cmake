# velvane_add_translations(<target> PREFIX <resource prefix> FILES <x.ts> ...)
# Compiles each .ts to a .qm with lrelease (VELVANE_LRELEASE, found in
# Velvane.cmake) at build time and compiles the .qm files into the target as
# resources under the prefix, e.g. ":/i18n/zh-CN/x.qm".
function(velvane_add_translations target)
  cmake_parse_arguments(ARG "" "PREFIX" "FILES" ${ARGN})
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_i18n)
  set(qm_files "")
  foreach(ts IN LISTS ARG_FILES)
    get_filename_component(ts_abs ${ts} ABSOLUTE)
    get_filename_component(name ${ts} NAME_WE)
    set(qm ${out_dir}/${name}.qm)
    add_custom_command(OUTPUT ${qm}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
      COMMAND ${VELVANE_LRELEASE} -silent ${ts_abs} -qm ${qm}
      DEPENDS ${ts_abs}
      COMMENT "Compiling translation ${name}.qm"
      VERBATIM)
    list(APPEND qm_files ${qm})
  endforeach()
  qt_add_resources(${target} ${target}_i18n PREFIX ${ARG_PREFIX} BASE ${out_dir} FILES ${qm_files})
endfunction()
