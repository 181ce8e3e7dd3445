/*
 * Fills in the result screen's text once, as the component awakes, from the outcome that
 * LevelController holds in static members. A win is worded from the saved level number, that
 * level's finish kind and the reward the ResultScreen gives for it; a fail is worded from its
 * recorded reason.
 */
#include "game/guidance/result_summary.h"

#include "engine/engine.h"
#include "engine/i18n.h"
#include "engine/prefs_store.h"
#include "engine/scene.h"
#include "engine/type_builder.h"
#include "engine/ui.h"
#include "game/level/level_controller.h"
#include "game/progress/saved_keys.h"
#include "game/results/result_screen.h"

namespace busline {

std::string ResultSummary::line(const std::string& kind, int reward) {
  // An empty or unknown kind falls through to the passengers line. "parking" with 200 gives
  // "Parked in the bay. +200 points" in the untranslated wording.
  const char* what = kind == "parking"  ? TR_MARK("Parked in the bay.")
                     : kind == "refuel" ? TR_MARK("Bus refuelled.")
                     : kind == "route"  ? TR_MARK("Route completed.")
                                        : TR_MARK("Passengers delivered.");
  return trf("{what} +{points} points", {{"what", tr(what)}, {"points", std::to_string(reward)}});
}

// The fail panel's lines, as the catalogues know them (the panel's text is drawn through them).
[[maybe_unused]] constexpr const char* kFailLines[] = {
    TR_MARK("The bus touched the boundary ahead. Try again?"), TR_MARK("The bus touched the boundary behind. Try again?"),
    TR_MARK("The bus touched the boundary on the left. Try again?"),
    TR_MARK("The bus touched the boundary on the right. Try again?")};

std::string ResultSummary::fail_line(const std::string& reason) { return reason + ". Try again?"; }

void ResultSummary::awake() {
  // A fail without a reason leaves the label's existing text, and a completed level never writes
  // the fail line even if the fail flag is set.
  if (LevelController::fail && !LevelController::complete && !LevelController::fail_reason.empty())
    if (GameObject* o = fail_label.get())
      if (Text* t = o->get_component<Text>()) t->text = fail_line(LevelController::fail_reason);
  if (!LevelController::complete) return;
  const int32_t level = prefs().get_int(keys::Level);
  const ResultScreen* results = scene().find_component<ResultScreen>();
  // Without a ResultScreen in the scene the line reports 0 points.
  const int reward = results ? results->reward_for(level) : 0;
  // A level number outside the list passes an empty kind to line() instead of indexing past the
  // end.
  const bool known = level >= 0 && static_cast<size_t>(level) < finish_kinds.size();
  if (GameObject* o = label.get())
    if (Text* t = o->get_component<Text>()) t->text = line(known ? finish_kinds[static_cast<size_t>(level)] : "", reward);
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT_AS(ResultSummary, "result_summary") {
  t.field("label", &ResultSummary::label);
  t.field("fail_label", &ResultSummary::fail_label);
  t.field("FINISH_KINDS", &ResultSummary::finish_kinds);
}
