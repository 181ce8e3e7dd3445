# Writes the GLSL files given in SOURCES into one C++ header (OUTPUT) as raw string literals, so
# the program carries its shaders and needs no shader files at run time (installed or in the
# browser). A file "canvas_fill.frag" becomes busline::shaders::canvas_fill_frag.
# Run as: cmake -DOUTPUT=... -DSOURCES="a|b" -P embed_shaders.cmake
include("${CMAKE_CURRENT_LIST_DIR}/write_if_changed.cmake")
set(text "// Generated from src/platform/shaders/ at build time; edit those files instead.\n#pragma once\n\nnamespace busline::shaders {\n")
string(REPLACE "|" ";" SOURCES "${SOURCES}")
foreach(src IN LISTS SOURCES)
  get_filename_component(file_name "${src}" NAME)
  string(MAKE_C_IDENTIFIER "${file_name}" id)
  file(READ "${src}" body)
  string(FIND "${body}" ")glsl\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${src} contains the raw string's closing delimiter")
  endif()
  string(APPEND text "\ninline constexpr const char* ${id} = R\"glsl(${body})glsl\";\n")
endforeach()
string(APPEND text "\n}  // namespace busline::shaders\n")
busline_write_if_changed("${OUTPUT}" "${text}")
