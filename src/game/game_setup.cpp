#include "game/game_setup.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/i18n.h"
#include "engine/asset_paths.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/physics.h"
#include "engine/script_runner.h"
#include "engine/settings.h"
#include "engine/ui.h"
#include "engine/ui_focus.h"
#include "game/level/autopilot.h"
#include "game/progress/process_flags.h"

namespace busline {

namespace {
/// Game seconds a `drive` step may take before it gives up on the level.
constexpr double kDriveTimeout = 600;
}  // namespace

std::filesystem::path scene_directory() { return asset_dir() / "scenes"; }

void add_game_script_steps(ScriptRunner& runner) {
  // nav up|down|left|right|press|back: a key or pad button of a player without a pointer.
  runner.add_step("nav", [](ScriptRunner& r, const std::vector<std::string>& args) -> std::string {
    static const std::pair<const char*, NavAction> kActions[] = {
        {"up", NavAction::up},       {"down", NavAction::down},   {"left", NavAction::left},
        {"right", NavAction::right}, {"press", NavAction::press}, {"back", NavAction::back}};
    if (args.size() != 1) return "expected \"nav up|down|left|right|press|back\"";
    for (auto& [name, action] : kActions) {
      if (args[0] != name) continue;
      InputState& in = r.engine().input();
      // As in the window: while the keys drive a bus, only Escape / B reaches the menus.
      if (action != NavAction::back && keys_drive(r.engine().scene())) return "";
      navigate(r.engine().scene(), action, static_cast<float>(in.screen_width), static_cast<float>(in.screen_height));
      in.navigating = true;
      return "";
    }
    return "expected up, down, left, right, press or back, got " + args[0];
  });
  // setting NAME V: a value of the player's settings (music_volume, fullscreen, quality,
  // key_throttle, ...): numbers and flags as numbers, the quality as Low/Medium/High, keys by name.
  runner.add_step("setting", [](ScriptRunner&, const std::vector<std::string>& args) -> std::string {
    if (args.size() != 2) return "expected \"setting NAME VALUE\"";
    SettingsStore* store = settings_store();
    if (!store) return "expected settings, got none in this run";
    const SettingRow* row = find_setting(args[0]);
    if (!row) return "expected a setting name, got " + args[0];
    const std::string got = row->value_text(store->get());
    const std::string& name = args[0];
    return got == args[1] ? "" : "expected setting " + name + " " + args[1] + ", got " + got;
  });
  // language CODE: the texts are shown in that language now ("en", "de", "pt_BR", ...).
  runner.add_step("language", [](ScriptRunner&, const std::vector<std::string>& args) -> std::string {
    if (args.size() != 1) return "expected \"language CODE\"";
    return language() == args[0] ? "" : "expected language " + args[0] + ", got " + language();
  });
  // focused OBJ: the keyboard focus is on OBJ's button ("focused none": on no button).
  runner.add_step("focused", [](ScriptRunner& r, const std::vector<std::string>& args) -> std::string {
    if (args.size() != 1) return "expected \"focused OBJ\"";
    Button* b = focused_button(r.engine().scene());
    std::string now = b ? b->game_object().path() : "none";
    if (args[0] == "none") return b ? "expected no focus, got " + now : "";
    std::string why;
    GameObject* o = r.resolve(args[0], why);
    if (!o) return why;
    return b && &b->game_object() == o ? "" : "expected the focus on " + o->path() + ", got " + now;
  });

  runner.find_flag = [](std::string_view name) { return ProcessFlags::find(name); };
  // drive: the autopilot follows the level's route until the result screen shows.
  // drive SECONDS: the same for at most that many game seconds, still on the road after them is fine.
  runner.add_step("drive", [](ScriptRunner& r, const std::vector<std::string>& args) -> std::string {
    if (args.size() > 1) return "expected \"drive [SECONDS]\", got " + std::to_string(args.size()) + " arguments";
    if (args.empty()) return drive_level(r.engine(), kDriveTimeout);
    double limit = 0;
    if (!parse_script_seconds(args[0], limit)) return script_seconds_error(args[0]);
    if (limit <= 0) return "expected seconds above 0, got \"" + args[0] + "\"";
    std::string why = drive_level(r.engine(), limit);
    return why.find("still running") != std::string::npos ? std::string() : why;
  });
}

}  // namespace busline
