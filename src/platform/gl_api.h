#pragma once
// The OpenGL entry points the renderer and window use. The desktop loads them through
// libepoxy (any driver, desktop GL or GLES); the browser has WebGL 2, which is OpenGL ES 3.0
// with its functions linked in directly.
#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>

#include <cstring>

// Desktop-only switch the renderer turns on when it runs there; ES always has it.
#ifndef GL_PROGRAM_POINT_SIZE
#define GL_PROGRAM_POINT_SIZE 0x8642
#endif

namespace busline {
/// True on desktop OpenGL, false on OpenGL ES (WebGL is ES).
inline bool gl_is_desktop() { return false; }
/// The context's version as major * 10 + minor ("OpenGL ES 3.0 (WebGL 2.0)" is 30).
inline int gl_version() {
  const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (!v || std::strncmp(v, "OpenGL ES ", 10) != 0 || v[10] < '0' || v[10] > '9') return 0;
  return (v[10] - '0') * 10 + (v[11] == '.' && v[12] >= '0' && v[12] <= '9' ? v[12] - '0' : 0);
}
}  // namespace busline
#else
#include <epoxy/gl.h>

namespace busline {
inline bool gl_is_desktop() { return epoxy_is_desktop_gl(); }
inline int gl_version() { return epoxy_gl_version(); }
}  // namespace busline
#endif
