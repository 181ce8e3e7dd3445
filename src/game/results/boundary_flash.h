#pragma once
// The fail screen after the bus touched the level's boundary opens with a short effect at the
// contact: the screen's edge on the side where it touched flashes red and fades, with the sound
// of the knock, so the player sees what happened and where before reading it.
#include <string>

#include "engine/audio.h"
#include "engine/component.h"
#include "engine/handles.h"
#include "engine/type_builder.h"

namespace busline {

class BoundaryFlash : public Component {
 public:
  /// The screen's edges (images): top for ahead, bottom for behind, left and right.
  ObjRef ahead, behind, left, right;
  /// The knock's sound.
  CompRef<AudioSource> knock;
  float seconds = 0.9f;     ///< how long the flash takes to fade
  float strength = 0.85f;   ///< the edge's opacity at the contact

  /// The edge for a fail reason ("The bus touched the boundary on the left": left), or null.
  GameObject* edge_for(const std::string& reason) const;
  void start() override;
  void update() override;

 private:
  ObjRef shown_;
  double age_ = 0;
};

}  // namespace busline
