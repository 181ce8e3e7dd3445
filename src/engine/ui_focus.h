#pragma once
// Menus without a pointer: arrows or the D-pad move a visible focus between the buttons a finger
// could press now, Enter or A presses the focused one, Escape or B presses the screen's way back
// (its back, close or "no" button; in a level the pause button, or resume when paused).
#include <vector>

#include "engine/input.h"

namespace busline {

class Button;
class Scene;

/// Shown, interactable buttons that a touch at their centre would reach (not under a panel),
/// driving pedals excluded; in draw order.
std::vector<Button*> focusable_buttons(const Scene& scene, float width, float height);

/// The button holding the focus, if any.
Button* focused_button(const Scene& scene);

/// The button Escape / B presses among `candidates`: one flagged `cancel`, else the first by
/// handler in the order back, no, cross, close, ok_not_enough_cash, instruc_off, ok, resume,
/// pause, exit, home; nullptr when none fits.
Button* back_button(const std::vector<Button*>& candidates);

/// Applies one action: moves the focus (the first move only shows it on the first button), presses
/// the focused button, or presses the back button. True when something changed.
bool navigate(Scene& scene, NavAction action, float width, float height);

/// A pointer or touch press ends keyboard navigation: the ring goes until the next arrow.
void clear_focus(Scene& scene);

/// For a player navigating by keys: puts the focus on the first reachable button when none is
/// shown (a new screen, a closed panel), without pressing anything.
void keep_focus_shown(Scene& scene, float width, float height);

}  // namespace busline
