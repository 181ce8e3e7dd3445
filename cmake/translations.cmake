# The catalogues in po/ (one gettext PO file per language), checked and compiled by msgfmt and
# embedded into the engine at build time (see embed_translations.cmake). Used by the desktop and
# the browser builds alike.
function(busline_embed_translations target)
  find_program(BUSLINE_MSGFMT msgfmt REQUIRED)  # Debian's gettext package (scripts/setup)
  file(GLOB po_files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/po/*.po")
  list(SORT po_files)
  set(out_dir "${CMAKE_BINARY_DIR}/generated")
  set(mo_dir "${out_dir}/po")
  file(MAKE_DIRECTORY "${mo_dir}")
  set(pairs "")
  set(mo_files "")
  foreach(po IN LISTS po_files)
    get_filename_component(code "${po}" NAME_WE)
    set(mo "${mo_dir}/${code}.mo")
    add_custom_command(OUTPUT "${mo}"
                       COMMAND ${BUSLINE_MSGFMT} --check-format --check-header -o "${mo}" "${po}"
                       DEPENDS "${po}" COMMENT "Compiling the ${code} catalogue" VERBATIM)
    list(APPEND pairs "${code}=${mo}")
    list(APPEND mo_files "${mo}")
  endforeach()
  string(REPLACE ";" "|" pairs_arg "${pairs}")
  set(source "${out_dir}/engine/translations_data.cpp")
  add_custom_command(OUTPUT "${source}"
                     COMMAND ${CMAKE_COMMAND} "-DOUTPUT=${source}" "-DSOURCES=${pairs_arg}"
                             -P "${CMAKE_SOURCE_DIR}/cmake/embed_translations.cmake"
                     DEPENDS ${mo_files} "${CMAKE_SOURCE_DIR}/cmake/embed_translations.cmake" "${CMAKE_SOURCE_DIR}/cmake/write_if_changed.cmake"
                     COMMENT "Embedding the catalogues" VERBATIM)
  target_sources(${target} PRIVATE "${source}")
endfunction()
