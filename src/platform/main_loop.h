#pragma once
// The frame loop around the window game. The desktop calls the frame in a plain loop; a
// browser page must return to the browser between frames, so there the frame is a callback
// per display frame and the saved-progress folder is copied to lasting storage after each
// write. The build picks main_loop.cpp or main_loop_web.cpp.
#include <functional>
#include <string>

namespace busline {

class Engine;
class PrefsStore;

/// Calls `frame` once per displayed frame until it returns false. On the desktop it returns
/// then; in a browser it never returns (the page keeps running the callbacks, and everything the
/// caller's frame refers to stays alive).
void run_main_loop(Engine& engine, PrefsStore& prefs, std::function<bool()> frame);

/// Why the lasting copy of the progress failed, beyond the save file itself: a browser's store
/// that refused the last copy (it is tried again). Empty when it did not, and always on the desktop.
std::string lasting_storage_error();
/// The save-failure notice went up or down (the page keeps it, for its tests).
void tell_save_notice(bool shown);

}  // namespace busline
