#include "platform/main_loop.h"

#include <SDL.h>
#include <emscripten.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "engine/prefs_store.h"
#include "engine/script_runner.h"
#include "engine/settings.h"
#include "engine/ui.h"

namespace busline {
namespace {

/// A file as last handed to lasting storage: a flush renames a new file over it, so the inode
/// number changes with every write.
struct FileIdentity {
  ino_t inode = 0;
  off_t size = -1;

  static FileIdentity of(const std::filesystem::path& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return {};
    return {st.st_ino, st.st_size};
  }
  bool operator==(const FileIdentity&) const = default;
};

struct WebLoop {
  Engine* engine = nullptr;
  PrefsStore* prefs = nullptr;
  std::function<bool()> frame;
  FileIdentity saved_progress;
  FileIdentity saved_settings;
  std::string scene;  ///< scene of the last frame, told to the page when it changes
  bool stopped = false;
  long long frames = 0;     ///< frames run, for the page's tests
  bool upright = false;     ///< a phone held upright: the game waits, not drawing
  bool pause_after_frame = false;  ///< the next frame delivers the lost focus, then the loop waits
  bool waiting = false;     ///< the browser's frame callbacks are paused
  bool handed_over = false;  ///< another tab owns the progress now: this one never runs again
};

WebLoop* the_loop = nullptr;  // lives as long as the page

std::filesystem::path settings_path() {
  const SettingsStore* s = settings_store();
  return s ? s->path() : std::filesystem::path();
}

/// Asks the page to copy the saved folders to IndexedDB when the progress or settings file
/// changed. The page runs one copy at a time and repeats it once when asked again meanwhile.
void sync_if_written() {
  const FileIdentity progress = FileIdentity::of(the_loop->prefs->path());
  const FileIdentity settings = FileIdentity::of(settings_path());
  if (progress == the_loop->saved_progress && settings == the_loop->saved_settings) return;
  the_loop->saved_progress = progress;
  the_loop->saved_settings = settings;
  EM_ASM({ if (Module.buslineSyncData) Module.buslineSyncData(); });
}

/// Tells the game its window lost or got back the focus, as the browser would (the level pauses).
void push_focus(bool gained) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&e);
}

void one_frame(void*) {
  WebLoop& loop = *the_loop;
  if (loop.stopped) return;
  if (loop.engine->waiting_load()) {
    // The last frame asked for another scene and the page has shown its notice since: build it
    // now, in a callback of its own.
    loop.engine->run_pending_load();
    return;
  }
  ++loop.frames;
  if (!loop.frame()) {
    // The game quit: keep what it reached; the page shows its own end.
    loop.stopped = true;
    emscripten_cancel_main_loop();
    loop.prefs->flush();
    sync_if_written();
    EM_ASM({ if (Module.buslineStopped) Module.buslineStopped(); });
    return;
  }
  sync_if_written();
  const std::string& name = loop.engine->scene().name();
  if (name != loop.scene) {
    loop.scene = name;
    EM_ASM({ if (Module.buslineSceneShown) Module.buslineSceneShown(UTF8ToString($0)); }, name.c_str());
  }
  if (const std::string* next = loop.engine->waiting_load())
    EM_ASM({ if (Module.buslineLoading) Module.buslineLoading(UTF8ToString($0)); }, next->c_str());
  if (loop.pause_after_frame) {
    // This frame paused the level and saved; nothing moves or draws until the page is back.
    loop.pause_after_frame = false;
    loop.waiting = true;
    emscripten_pause_main_loop();
  }
}

}  // namespace

std::string lasting_storage_error() {
  // Asked every frame; the page's own message is in its console.
  if (!EM_ASM_INT({ return Module.buslineStoreError ? 1 : 0; })) return {};
  return "the browser's storage refused the copy";
}

void tell_save_notice(bool shown) {
  EM_ASM({ Module.buslineSaveNotice = $0 ? true : false; }, shown ? 1 : 0);
}

void run_main_loop(Engine& engine, PrefsStore& prefs, std::function<bool()> frame) {
  the_loop = new WebLoop{&engine, &prefs, std::move(frame)};
  // A load blocks the page for a moment (the driving scene, longest): the page says so first.
  engine.defer_loads = true;
  // The files as loaded are already in lasting storage.
  the_loop->saved_progress = FileIdentity::of(prefs.path());
  the_loop->saved_settings = FileIdentity::of(settings_path());
  // `frame` refers to its caller's locals, so their stack must outlive this call. Starting the loop
  // "never returns" by throwing out of main, and a frame that catches exceptions on the way puts
  // the stack pointer back above these locals; the page moves it below them again once main has
  // gone (pre.js), before the first frame runs.
  EM_ASM({ Module.buslineLoopStack = stackSave(); });
  // 0: the browser's display rate; true: this call does not return.
  emscripten_set_main_loop_arg(one_frame, nullptr, 0, true);
}

}  // namespace busline

extern "C" {

/// The page is being hidden or left: write pending progress and copy it to lasting storage.
EMSCRIPTEN_KEEPALIVE void busline_web_suspend() {
  if (!busline::the_loop) return;
  busline::the_loop->prefs->flush();
  busline::sync_if_written();
}

/// A phone held upright (1) or turned back (0). Upright, the level pauses as when the window
/// loses focus, that frame saves, and then the page draws nothing until it is turned back.
EMSCRIPTEN_KEEPALIVE void busline_web_set_portrait(int upright) {
  busline::WebLoop* loop = busline::the_loop;
  if (!loop || loop->stopped || loop->handed_over || loop->upright == (upright != 0)) return;
  loop->upright = upright != 0;
  if (loop->upright) {
    busline::push_focus(false);
    loop->pause_after_frame = true;
  } else if (loop->pause_after_frame) {
    loop->pause_after_frame = false;  // turned back before the pausing frame ran
    busline::push_focus(true);
  } else if (loop->waiting) {
    loop->waiting = false;
    busline::push_focus(true);
    emscripten_resume_main_loop();
  }
}

/// Another tab takes over the progress (1): this one has saved and stops for good.
EMSCRIPTEN_KEEPALIVE void busline_web_set_paused(int paused) {
  busline::WebLoop* loop = busline::the_loop;
  if (!loop || !paused || loop->handed_over) return;
  loop->handed_over = true;
  loop->pause_after_frame = false;
  if (!loop->waiting && !loop->stopped) emscripten_pause_main_loop();
  loop->waiting = true;
}

/// Frames the game has run, for the page's tests.
EMSCRIPTEN_KEEPALIVE double busline_web_frames() { return busline::the_loop ? static_cast<double>(busline::the_loop->frames) : 0; }

/// Runs `expect` lines of the headless script language against the running game (for the
/// browser tests); "" when all held, else the failure. Anything but `expect` steps is refused,
/// so the page can only look, never act.
EMSCRIPTEN_KEEPALIVE const char* busline_web_check(const char* script) {
  static std::string result;
  if (!busline::the_loop) return (result = "the game is not running").c_str();
  std::string_view text(script);
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.rfind("expect ", 0) != 0) return (result = "only expect steps are allowed").c_str();
    pos = end + 1;
  }
  busline::ScriptRunner runner(*busline::the_loop->engine);
  result = runner.run_text(text, "page") == 0 ? std::string() : runner.failure();
  return result.c_str();
}

/// Where an object of the 2D canvas is drawn, "x y w h" in canvas pixels, or "" when there is
/// no such object (named as in scripts: a path, @component.field or tag:NAME).
EMSCRIPTEN_KEEPALIVE const char* busline_web_rect(const char* object, int width, int height) {
  static std::string result;
  result.clear();
  if (!busline::the_loop) return result.c_str();
  busline::ScriptRunner runner(*busline::the_loop->engine);
  std::string why;
  const busline::GameObject* obj = runner.resolve(object, why);
  if (!obj) return result.c_str();
  busline::Rect r = busline::ui_rect(*obj, static_cast<float>(width), static_cast<float>(height));
  result = std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.w) + " " + std::to_string(r.h);
  return result.c_str();
}

/// The bus being driven, as JSON: world position (m), speed (km/h), this frame's pedals and wheel,
/// and the part of them the on-screen controls hold; "" when no bus is shown.
EMSCRIPTEN_KEEPALIVE const char* busline_web_vehicle() {
  static std::string result;
  result.clear();
  if (!busline::the_loop) return result.c_str();
  for (const auto& holder : busline::the_loop->engine->scene().objects()) {
    const busline::Vehicle* v = holder->get_component<busline::Vehicle>();
    if (!v || !v->is_active_and_enabled()) continue;
    const busline::Vec3 p = holder->position();
    auto num = [](float f) { return std::to_string(f); };
    result = "{\"x\":" + num(p.x) + ",\"y\":" + num(p.y) + ",\"z\":" + num(p.z) + ",\"speed\":" + num(v->speed_kmh) +
             ",\"throttle\":" + num(v->input.throttle) + ",\"brake\":" + num(v->input.brake) +
             ",\"steer\":" + num(v->input.steer) + ",\"screen_throttle\":" + num(v->screen_input.throttle) +
             ",\"screen_brake\":" + num(v->screen_input.brake) + ",\"screen_steer\":" + num(v->screen_input.steer) + "}";
    break;
  }
  return result.c_str();
}

}  // extern "C"
