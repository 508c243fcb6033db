# richtext_test_pictures(<target> <rcc output>)
# The pictures of the rich-text tests and benchmark, made by makepictures.py
# at build time and compiled into one binary resource file, which the
# programs register at start (the engine reads pictures from resources only).
function(richtext_test_pictures target rcc)
  find_program(RICHTEXT_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  get_filename_component(dir ${rcc} DIRECTORY)
  set(script ${CMAKE_SOURCE_DIR}/tests/hostshell/richtext/makepictures.py)
  # The GIF and PNG coding comes from the theme art; -B leaves no byte code in
  # the source tree.
  set(themeart ${CMAKE_SOURCE_DIR}/scripts/themeart)
  add_custom_command(OUTPUT ${rcc}
    COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${CMAKE_SOURCE_DIR}/scripts
            ${RICHTEXT_PYTHON3} -B ${script} ${dir}/pictures
    COMMAND Qt6::rcc --binary ${dir}/pictures/pictures.qrc -o ${rcc}
    DEPENDS ${script} ${themeart}/gif.py ${themeart}/png.py
    VERBATIM)
  add_custom_target(${target} DEPENDS ${rcc})
endfunction()
