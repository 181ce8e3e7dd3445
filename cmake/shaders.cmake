# The renderer's GLSL sources, embedded into the platform library at build time (see
# embed_shaders.cmake). Used by the desktop and the browser builds alike.
function(busline_embed_shaders target)
  file(GLOB shader_files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/platform/shaders/*.glsl"
       "${CMAKE_SOURCE_DIR}/src/platform/shaders/*.vert" "${CMAKE_SOURCE_DIR}/src/platform/shaders/*.frag")
  list(SORT shader_files)
  # One argument for the script, the files joined by "|" (a ";" would split the command).
  string(REPLACE ";" "|" shader_arg "${shader_files}")
  set(out_dir "${CMAKE_BINARY_DIR}/generated")
  set(header "${out_dir}/platform/shader_sources.h")
  add_custom_command(OUTPUT "${header}"
                     COMMAND ${CMAKE_COMMAND} "-DOUTPUT=${header}" "-DSOURCES=${shader_arg}"
                             -P "${CMAKE_SOURCE_DIR}/cmake/embed_shaders.cmake"
                     DEPENDS ${shader_files} "${CMAKE_SOURCE_DIR}/cmake/embed_shaders.cmake" "${CMAKE_SOURCE_DIR}/cmake/write_if_changed.cmake"
                     COMMENT "Embedding the shaders" VERBATIM)
  target_sources(${target} PRIVATE "${header}")
  target_include_directories(${target} PRIVATE "${out_dir}")
endfunction()
