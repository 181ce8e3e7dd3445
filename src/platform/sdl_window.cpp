#include "platform/sdl_window.h"

#include <SDL.h>
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#include <emscripten/html5.h>
#endif
#include "platform/gl_api.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/log.h"
#include "platform/app_icon.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace busline {
namespace {

/// The task bar and window switcher show the game's own icon, the one the desktop entry uses.
void set_app_icon(SDL_Window* window) {
  constexpr int kSize = 64;
  std::vector<uint8_t> rgba = app_icon_rgba(kSize);
  // The surface only borrows the pixel vector, so the vector has to live until the surface is
  // freed. The pitch is 64 * 4 = 256 bytes a row.
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), kSize, kSize, 32, kSize * 4, SDL_PIXELFORMAT_RGBA32);
  // An icon that cannot be made is skipped quietly; the window works without one.
  if (!icon) return;
  SDL_SetWindowIcon(window, icon);  // SDL copies the pixels
  SDL_FreeSurface(icon);
}

// Position i belongs to the Key with value i, the same order as the names in key_name; a new key
// goes into both tables at the same place.
constexpr SDL_Scancode kScancodes[kKeyCount] = {
    SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_UP,     SDL_SCANCODE_DOWN,
    SDL_SCANCODE_W,    SDL_SCANCODE_A,     SDL_SCANCODE_S,      SDL_SCANCODE_D,
    SDL_SCANCODE_SPACE, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_F11, SDL_SCANCODE_RETURN,
    SDL_SCANCODE_C,    SDL_SCANCODE_H,
};

// Finds a scancode's position in kScancodes by linear search, with keypad Enter sharing Return's
// slot.
int key_index(SDL_Scancode sc) {
  if (sc == SDL_SCANCODE_KP_ENTER) sc = SDL_SCANCODE_RETURN;
  for (int i = 0; i < kKeyCount; ++i)
    if (kScancodes[i] == sc) return i;
  // Not one of the fixed keys: callers must test for this before using the result as an array
  // index.
  return -1;
}

/// A key's lower-case SDL name, with Return called "enter" as the fixed keys call it.
std::string key_name_of(SDL_Scancode sc) {
  if (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) return "enter";
  std::string n = SDL_GetScancodeName(sc);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char can hold in a non-ASCII name.
  for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return n;
}

// The gap between the two thresholds stops a wobbling stick from repeating: 0.7, 0.5, 0.65 counts
// as one move, since it never fell below 0.3.
constexpr float kStickPush = 0.6f;  ///< left stick travel that counts as a menu move, 0..1
constexpr float kStickRest = 0.3f;  ///< back under this, the next push counts again

// Dividing by 32767 maps full positive travel to exactly 1, but the lowest value, -32768, lands
// just past -1; clamp_axis trims that.
float axis01(Sint16 v) { return static_cast<float>(v) / 32767.0f; }
float clamp_axis(float v) { return v < -1 ? -1 : v > 1 ? 1 : v; }

// One row of the fallback list that create() walks from the top; the label serves only the error
// message.
struct ContextAttempt {
  int profile;  // SDL_GL_CONTEXT_PROFILE_*, 0 for the driver's default
  int major, minor;
  const char* label;
};

// Core 3.3 first; then what Mesa's software rasteriser or an ES-only driver will give.
constexpr ContextAttempt kAttempts[] = {
    {SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, "OpenGL 3.3 core"},
    {SDL_GL_CONTEXT_PROFILE_COMPATIBILITY, 3, 3, "OpenGL 3.3 compatibility"},
    {SDL_GL_CONTEXT_PROFILE_ES, 3, 0, "OpenGL ES 3.0"},
    {0, 0, 0, "default OpenGL"},
};

// Needs a current context. Versions compare as two digits, 33 for 3.3, with a lower bar for ES.
// The check matters most for the last attempt, which requests no version and so may be given any.
bool context_usable() {
  int v = gl_version();
  return gl_is_desktop() ? v >= 33 : v >= 30;
}

}  // namespace

// The names agree with what key_name_of gives for the same keys, so fixed and named keys can be
// compared as text.
const char* key_name(Key k) {
  static const char* names[kKeyCount] = {"left", "right", "up", "down", "w", "a",
                                         "s", "d", "space", "escape", "f11", "enter", "c", "h"};
  return names[static_cast<size_t>(k)];
}

struct SdlWindow::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  SDL_GameController* pad = nullptr;
  bool stick_pushed = false;  ///< the left stick is out past kStickPush since its last move
  SDL_JoystickID pad_id = -1;
  bool controller_subsystem = false;
  bool fullscreen = false;
  int last_w = 0, last_h = 0;
  int windowed_w = 0, windowed_h = 0;  ///< the window's size before it went full screen
  /// Fingers currently down, carried between polls.
  std::vector<WindowTouch> fingers;

  void open_pad(int device_index) {
    if (pad || !SDL_IsGameController(device_index)) return;
    pad = SDL_GameControllerOpen(device_index);
    if (pad) {
      pad_id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
      log_info(std::string("input: gamepad ") + (SDL_GameControllerName(pad) ? SDL_GameControllerName(pad) : "?"));
    }
  }
  void close_pad() {
    if (pad) SDL_GameControllerClose(pad);
    pad = nullptr;
    pad_id = -1;
  }
  // Window coordinates to drawable pixels (they differ on high-DPI screens).
  void to_pixels(float& x, float& y) const {
    int ww = 1, wh = 1, dw = 1, dh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    if (ww > 0 && wh > 0) {
      x *= static_cast<float>(dw) / static_cast<float>(ww);
      y *= static_cast<float>(dh) / static_cast<float>(wh);
    }
  }
  /// A finger's event: it moves one already down, or a new one goes down.
  void finger(const SDL_TouchFingerEvent& e, TouchPhase phase) {
    int dw = 1, dh = 1;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    float x = e.x * static_cast<float>(dw), y = e.y * static_cast<float>(dh);
    for (WindowTouch& t : fingers) {
      if (t.id != e.fingerId) continue;
      t.x = x;
      t.y = y;
      // A finger that went down and moved within one frame still reads as began.
      if (phase == TouchPhase::ended || t.phase != TouchPhase::began) t.phase = phase;
      return;
    }
    if (phase != TouchPhase::ended) fingers.push_back({e.fingerId, x, y, TouchPhase::began});
  }
  /// One window event into the frame's input.
  void take_event(const SDL_Event& e, WindowInput& in) {
    switch (e.type) {
      case SDL_QUIT: in.quit_requested = true; break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) in.focus_lost = true;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) in.focus_gained = true;
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) in.quit_requested = true;
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) in.exposed = true;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        int k = key_index(e.key.keysym.scancode);
        bool down = e.type == SDL_KEYDOWN;
        // F11 is the game's to act on (the settings' switch must follow it), not the window's.
        if (down && !e.key.repeat && e.key.keysym.scancode == SDL_SCANCODE_F11) in.fullscreen_toggled = true;
        // F3 is a looking aid, never a game key: it shows where the triggers and colliders are.
        if (down && !e.key.repeat && e.key.keysym.scancode == SDL_SCANCODE_F3) in.volumes_toggled = true;
        if (down && !e.key.repeat) in.named_key_pressed = key_name_of(e.key.keysym.scancode);
        if (k < 0 || e.key.repeat) break;
        if (down && !in.keys_held[static_cast<size_t>(k)]) in.keys_pressed[static_cast<size_t>(k)] = true;
        if (!down && in.keys_held[static_cast<size_t>(k)]) in.keys_released[static_cast<size_t>(k)] = true;
        in.keys_held[static_cast<size_t>(k)] = down;
        break;
      }
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // fingers arrive as touches
        in.pointer_x = static_cast<float>(e.motion.x);
        in.pointer_y = static_cast<float>(e.motion.y);
        to_pixels(in.pointer_x, in.pointer_y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        in.pointer_x = static_cast<float>(e.button.x);
        in.pointer_y = static_cast<float>(e.button.y);
        to_pixels(in.pointer_x, in.pointer_y);
        if (e.type == SDL_MOUSEBUTTONDOWN) {
          in.pointer_pressed = true;
          in.pointer_down = true;
        } else {
          in.pointer_released = true;
          in.pointer_down = false;
        }
        break;
      case SDL_FINGERDOWN: finger(e.tfinger, TouchPhase::began); break;
      case SDL_FINGERMOTION: finger(e.tfinger, TouchPhase::moved); break;
      case SDL_FINGERUP: finger(e.tfinger, TouchPhase::ended); break;
      case SDL_CONTROLLERDEVICEADDED: open_pad(e.cdevice.which); break;
      case SDL_CONTROLLERDEVICEREMOVED:
        if (e.cdevice.which == pad_id) close_pad();
        break;
      case SDL_CONTROLLERBUTTONDOWN:
        if (e.cbutton.which != pad_id) break;
        if (e.cbutton.button == SDL_CONTROLLER_BUTTON_A) in.gamepad.a_pressed = true;
        if (e.cbutton.button == SDL_CONTROLLER_BUTTON_B) in.gamepad.b_pressed = true;
        if (e.cbutton.button == SDL_CONTROLLER_BUTTON_DPAD_UP) in.gamepad.up_pressed = true;
        if (e.cbutton.button == SDL_CONTROLLER_BUTTON_DPAD_DOWN) in.gamepad.down_pressed = true;
        if (e.cbutton.button == SDL_CONTROLLER_BUTTON_DPAD_LEFT) in.gamepad.left_pressed = true;
        if (e.cbutton.button == SDL_CONTROLLER_BUTTON_DPAD_RIGHT) in.gamepad.right_pressed = true;
        if (e.cbutton.button == SDL_CONTROLLER_BUTTON_START) in.gamepad.start_pressed = true;
        break;
      default: break;
    }
  }
  /// The gamepad's sticks and buttons now, and a firm stick push as a menu move.
  void read_pad(GamepadState& g) {
    g.connected = pad != nullptr;
    if (pad) {
      g.left_x = clamp_axis(axis01(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX)));
      g.left_y = clamp_axis(axis01(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY)));
      g.left_trigger = clamp_axis(axis01(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT)));
      g.right_trigger = clamp_axis(axis01(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT)));
      g.a = SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_A) != 0;
      g.b = SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_B) != 0;
      // A firm push of the left stick moves a menu's focus once, like the D-pad; it must come back
      // near the centre before the next push counts.
      const float ax = std::fabs(g.left_x), ay = std::fabs(g.left_y);
      if (!stick_pushed && std::max(ax, ay) > kStickPush) {
        stick_pushed = true;
        if (ax > ay) (g.left_x < 0 ? g.left_pressed : g.right_pressed) = true;
        else (g.left_y < 0 ? g.up_pressed : g.down_pressed) = true;
      } else if (std::max(ax, ay) < kStickRest) {
        stick_pushed = false;
      }
    } else {
      g = GamepadState{};
    }
  }
  /// The drawable's size and pixel density, whether it changed, and the display's usable area.
  void read_size(WindowInput& in) {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
#if defined(__EMSCRIPTEN__)
    in.pixel_density = static_cast<float>(std::max(emscripten_get_device_pixel_ratio(), 1.0));
#else
    int points_w = 0, points_h = 0;
    SDL_GetWindowSize(window, &points_w, &points_h);
    in.pixel_density = points_w > 0 && w > 0 ? static_cast<float>(w) / static_cast<float>(points_w) : 1.0f;
#endif
    in.resized = w != last_w || h != last_h;
    last_w = w;
    last_h = h;
    in.width = w;
    in.height = h;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &usable) == 0) {
      in.display_width = usable.w;
      in.display_height = usable.h;
    }
  }
};

bool SdlWindow::has_display() {
#if defined(__EMSCRIPTEN__)
  // A browser page always has its canvas; the same build run by node has none.
  return EM_ASM_INT({ return typeof window !== "undefined" && typeof document !== "undefined" ? 1 : 0; }) != 0;
#else
  // With none of these variables set the answer is no without starting SDL; this test runs on
  // every call, ahead of the kept answer.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) return false;
  // Asked once or more before the window opens: the answer is kept, and so is a video
  // subsystem that works, for the window to use (starting it again costs a second X connection,
  // a tenth of the time to the first frame).
  static int answer = -1;
  if (answer >= 0) return answer == 1;
  // SDL counts subsystem starts, so the reference kept here on success survives the window's own
  // start and quit.
  bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  if (ok && SDL_GetNumVideoDisplays() <= 0) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ok = false;
  }
  answer = ok ? 1 : 0;
  return ok;
#endif
}

std::unique_ptr<SdlWindow> SdlWindow::create(const WindowOptions& opt, std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<SdlWindow> {
    log_warn("window: " + why);
    if (error) *error = why;
    return nullptr;
  };
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("cannot start SDL video: ") + SDL_GetError());
  std::unique_ptr<SdlWindow> w(new SdlWindow());
  w->impl_ = std::make_unique<Impl>();
  Impl& im = *w->impl_;
  im.controller_subsystem = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;

  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= opt.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  if (opt.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  im.window = SDL_CreateWindow(opt.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, opt.width, opt.height, flags);
  if (!im.window) {
    std::string why = std::string("cannot open window: ") + SDL_GetError();
    w.reset();
    return fail(why);
  }
  im.fullscreen = opt.fullscreen;
  im.windowed_w = opt.width;
  im.windowed_h = opt.height;
  set_app_icon(im.window);

  std::string tried;
  for (const ContextAttempt& a : kAttempts) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    if (a.profile) {
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
    }
    im.context = SDL_GL_CreateContext(im.window);
    if (im.context && SDL_GL_MakeCurrent(im.window, im.context) == 0 && context_usable()) break;
    tried += std::string(tried.empty() ? "" : "; ") + a.label + ": " + (im.context ? "too old" : SDL_GetError());
    if (im.context) SDL_GL_DeleteContext(im.context);
    im.context = nullptr;
  }
  if (!im.context) {
    w.reset();
    return fail("no usable OpenGL context (" + tried + ")");
  }
  w->set_vsync(opt.vsync);
  SDL_GL_GetDrawableSize(im.window, &im.last_w, &im.last_h);
  log_info("window: " + w->gl_description());
  return w;
}

// Releases in reverse order of creation: the pad before its subsystem, the context before its
// window, and video last. Handles that were never made are skipped, so a half-built window can be
// destroyed too.
SdlWindow::~SdlWindow() {
  if (!impl_) return;
  impl_->close_pad();
  if (impl_->context) SDL_GL_DeleteContext(impl_->context);
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  if (impl_->controller_subsystem) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

namespace {
/// What lasts one poll only (presses, releases, window news) starts each poll cleared.
void clear_frame_events(WindowInput& in) {
  in.keys_pressed = {};
  in.keys_released = {};
  in.pointer_pressed = in.pointer_released = false;
  in.focus_lost = in.focus_gained = false;
  in.resized = false;
  in.exposed = false;
  in.fullscreen_toggled = false;
  in.volumes_toggled = false;
  in.gamepad.a_pressed = in.gamepad.b_pressed = false;
  in.gamepad.up_pressed = in.gamepad.down_pressed = in.gamepad.left_pressed = in.gamepad.right_pressed = false;
  in.gamepad.start_pressed = false;
  in.named_key_pressed.clear();
}
}  // namespace

void SdlWindow::poll_events(WindowInput& in) {
  Impl& im = *impl_;
  clear_frame_events(in);
  // Lifted fingers were reported last frame; the rest start this frame as stationary.
  std::erase_if(im.fingers, [](const WindowTouch& t) { return t.phase == TouchPhase::ended; });
  for (WindowTouch& t : im.fingers) t.phase = TouchPhase::stationary;

  SDL_Event e;
  while (SDL_PollEvent(&e)) im.take_event(e, in);
  in.touches = im.fingers;
  in.named_keys_held.clear();
  {
    int count = 0;
    const Uint8* held = SDL_GetKeyboardState(&count);
    for (int sc = 0; sc < count; ++sc)
      if (held[sc]) in.named_keys_held.push_back(key_name_of(static_cast<SDL_Scancode>(sc)));
  }

  im.read_pad(in.gamepad);
  im.read_size(in);
}

void SdlWindow::swap() { SDL_GL_SwapWindow(impl_->window); }

// A driver may refuse; that is logged and the game runs on with whatever interval is in force.
void SdlWindow::set_vsync(bool on) {
  if (SDL_GL_SetSwapInterval(on ? 1 : 0) != 0) log_info(std::string("window: swap interval not set: ") + SDL_GetError());
}

void SdlWindow::set_fullscreen(bool on) {
  Impl& im = *impl_;
  if (on == im.fullscreen) return;
  if (on) SDL_GetWindowSize(im.window, &im.windowed_w, &im.windowed_h);
  if (SDL_SetWindowFullscreen(im.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
  im.fullscreen = on;
  // Back in a window, its size is set again: without a window manager's answer SDL would go on
  // reporting (and the game drawing at) the full-screen size until the next resize.
  if (!on && im.windowed_w > 0 && im.windowed_h > 0) SDL_SetWindowSize(im.window, im.windowed_w, im.windowed_h);
}

bool SdlWindow::fullscreen() const { return impl_->fullscreen; }

// Takes window coordinates, not the drawable pixels that width() and height() return. An unchanged
// size returns early, which also leaves a window the player has moved where it is.
void SdlWindow::set_size(int width, int height) {
  int w = 0, h = 0;
  SDL_GetWindowSize(impl_->window, &w, &h);
  if (w == width && h == height) return;
  SDL_SetWindowSize(impl_->window, width, height);
  SDL_SetWindowPosition(impl_->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}


int SdlWindow::width() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return w;
}

int SdlWindow::height() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return h;
}

// Needs the current context; a string the driver does not supply shows as "?".
std::string SdlWindow::gl_description() const {
  auto str = [](GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
  };
  return str(GL_VERSION) + " on " + str(GL_RENDERER);
}

// Returns tightly packed RGBA, top row first. It reads the back buffer, so call it after drawing
// and before swap(), which leaves that buffer's contents undefined. Framebuffer 0 stays bound
// afterwards.
std::vector<uint8_t> SdlWindow::read_pixels_rgba() const {
  const int w = width(), h = height();
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  if (px.empty()) return px;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // The window is opaque whatever blending left in the alpha channel.
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  // GL's rows start at the bottom.
  const size_t row = static_cast<size_t>(w) * 4;
  std::vector<uint8_t> tmp(row);
  // Swaps rows from both ends towards the middle; with 5 rows, 0 trades with 4 and 1 with 3, and
  // row 2 stays.
  for (int y = 0; y < h / 2; ++y) {
    uint8_t* a = px.data() + static_cast<size_t>(y) * row;
    uint8_t* b = px.data() + static_cast<size_t>(h - 1 - y) * row;
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
  return px;
}

bool SdlWindow::save_png(const std::string& path) const {
  return write_png_rgba(path, width(), height(), read_pixels_rgba());
}

bool write_png_rgba(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
  // The sign checks come first, because a negative size cast to size_t would turn huge. A buffer
  // larger than needed is accepted and its tail ignored.
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) return false;
  return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

}  // namespace busline
