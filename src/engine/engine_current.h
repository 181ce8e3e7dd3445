#pragma once
// Two engines at once (the game waiting while a replay plays in a second one): which one the
// game's free functions (prefs(), game_time(), ...) reach.
namespace busline {

class Engine;

/// Makes `engine` the current one (the last one built is, until this says otherwise).
void make_engine_current(Engine& engine);

}  // namespace busline
