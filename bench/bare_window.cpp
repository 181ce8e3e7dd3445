// The bare window the game's memory is set against: SDL's video and game controller subsystems, a
// 1280×720 window with the OpenGL 3.3 core context the game asks for, cleared and swapped with
// vsync off for S seconds, nothing else. Its peak resident size is the floor a window run of the
// game stands on (the GL driver, SDL, the C++ runtime); the game's own memory is what it adds.
// Needs a display (run under Xvfb for software GL).
//
//   LP_NUM_THREADS=2 /usr/bin/time -v taskset -c 0,1 build/rel/bare_window [SECONDS] [WIDTH HEIGHT]
#include <SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 20;
  const int width = argc > 3 ? std::atoi(argv[2]) : 1280, height = argc > 3 ? std::atoi(argv[3]) : 720;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
    std::printf("bare_window: skipped, no display (%s)\n", SDL_GetError());
    return 0;
  }
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_Window* window = SDL_CreateWindow("bare window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!context) {
    std::fprintf(stderr, "bare_window: no OpenGL 3.3 context: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetSwapInterval(0);
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  long frames = 0;
  for (bool open = true; open && std::chrono::duration<double>(clock::now() - start).count() < seconds; ++frames) {
    for (SDL_Event e; SDL_PollEvent(&e);) open = open && e.type != SDL_QUIT;
    glClearColor(0.2f, 0.3f, 0.4f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
  }
  const double took = std::chrono::duration<double>(clock::now() - start).count();
  std::printf("bare_window: %ld frames in %.1f s (%.0f a second), %s\n", frames, took, frames / took,
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
