#pragma once
// The frame loop around the window game. The desktop calls the frame in a plain loop; a
// browser page must return to the browser between frames, so there the frame is a callback
// per display frame and the saved-progress folder is copied to lasting storage after each
// write. The build picks main_loop.cpp or main_loop_web.cpp.
#include <functional>

namespace busline {

class Engine;
class PrefsStore;

/// Calls `frame` once per displayed frame until it returns false. On the desktop it returns
/// then; in a browser it never returns (the page keeps running the callbacks, and everything the
/// caller's frame refers to stays alive).
void run_main_loop(Engine& engine, PrefsStore& prefs, std::function<bool()> frame);

}  // namespace busline
