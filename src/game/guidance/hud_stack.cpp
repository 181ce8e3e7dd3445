#include "game/guidance/hud_stack.h"

#include "engine/game_object.h"
#include "engine/type_builder.h"
#include "engine/ui.h"

namespace busline {

void HudStack::late_update() {
  float y = top;
  for (const ObjRef& item : items) {
    GameObject* o = item.get();
    if (!o || !o->active_in_hierarchy()) continue;
    UiRect* r = o->get_component<UiRect>();
    if (!r) continue;
    // Centred, hanging from the top edge at the column's next free line.
    r->anchor = {0.5f, 0, 0};
    r->pivot = {0.5f, 0, 0};
    r->offset = {0, y, 0};
    y += r->size.y + gap;
  }
}

}  // namespace busline

using namespace busline;

BUSLINE_COMPONENT_AS(HudStack, "hud_stack") {
  t.field("items", &HudStack::items);
  t.field("top", &HudStack::top);
  t.field("gap", &HudStack::gap);
}
