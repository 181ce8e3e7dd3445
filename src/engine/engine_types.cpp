// Field and handler registry of the engine's own components.
#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/physics.h"
#include "engine/render_components.h"
#include "engine/sound_clips.h"
#include "engine/type_builder.h"
#include "engine/ui.h"

namespace busline {

namespace {
// Button's validate callback, which checks that the target, component and handler named by the
// scene fit together. The checks run from the outside in, because each later one uses a pointer
// the earlier ones proved non-null. It returns at the first problem, so a button with several
// mistakes reports one.
void check_binding(Button& b, LoadContext& ctx) {
  if (b.handler.empty()) return;  // a button with no handler only takes touches
  // Set before the first check, so the errors below are all filed under the handler field, even
  // one about the target or the component.
  ctx.field = "handler";
  // May be null. That is judged after the target check, so a button lacking both a target and a
  // known component is reported for its target.
  const TypeInfo* type = TypeRegistry::instance().find(b.component);
  GameObject* t = b.target.get();
  if (!t) return ctx.error("a bound button needs a target object");
  if (!type) return ctx.error("unknown component \"" + b.component + "\"");
  // A registered type is not enough. The handler lookup below asks the type and not the object, so
  // without this check a handler could be bound to an object that has no such component.
  if (!t->get_component(b.component))
    return ctx.error("object \"" + t->path() + "\" has no " + b.component + " component");
  const HandlerInfo* h = type->handler(b.handler);
  if (!h) return ctx.error("no handler \"" + b.handler + "\" on " + b.component);
  // The rule goes one way: text given to a handler that takes none is an error, while a text
  // handler with an empty argument passes.
  if (!h->takes_text && !b.argument.empty())
    return ctx.error("handler \"" + b.handler + "\" takes no text argument");
}
}  // namespace

}  // namespace busline

using namespace busline;

// Each line pairs a registered name with a pointer to the member it fills. The two are
// independent: renaming the C++ member leaves the registered name as it is, while editing the
// string changes the name the type is known to have.
BUSLINE_COMPONENT(Rigidbody) {
  t.field("mass", &Rigidbody::mass);
  t.field("isKinematic", &Rigidbody::isKinematic);
  t.field("freezeRotation", &Rigidbody::freezeRotation);
  t.field("useGravity", &Rigidbody::useGravity);
  t.field("detectCollisions", &Rigidbody::detectCollisions);
}

// The three collider shapes register center and isTrigger under the same names and differ in their
// dimensions: size here, radius for the sphere, radius and height for the capsule. Each type lists
// its own fields, so a field meant for all three has to be added three times.
BUSLINE_COMPONENT(BoxCollider) {
  t.field("center", &BoxCollider::center);
  t.field("isTrigger", &BoxCollider::isTrigger);
  t.field("size", &BoxCollider::size);
}

BUSLINE_COMPONENT(SphereCollider) {
  t.field("center", &SphereCollider::center);
  t.field("isTrigger", &SphereCollider::isTrigger);
  t.field("radius", &SphereCollider::radius);
}

BUSLINE_COMPONENT(CapsuleCollider) {
  t.field("center", &CapsuleCollider::center);
  t.field("isTrigger", &CapsuleCollider::isTrigger);
  t.field("radius", &CapsuleCollider::radius);
  t.field("height", &CapsuleCollider::height);
}

// Vehicle and its bus definition register in bus_definition.cpp.

BUSLINE_COMPONENT(MeshRenderer) {
  t.field("mesh", &MeshRenderer::mesh);
  t.field("color", &MeshRenderer::color);
  t.field("emissive", &MeshRenderer::emissive);
  t.field("cast_shadow", &MeshRenderer::cast_shadow);
  t.field("see_through", &MeshRenderer::see_through);
  // The mesh is plain text as far as the field is concerned, so the name is compared here with
  // kMeshNames. The match is exact, including upper and lower case.
  t.validate([](MeshRenderer& m, LoadContext& ctx) {
    if (std::find(std::begin(kMeshNames), std::end(kMeshNames), m.mesh) == std::end(kMeshNames)) {
      ctx.field = "mesh";
      ctx.error("unknown mesh \"" + m.mesh + "\"");
    }
  });
}

BUSLINE_COMPONENT(Camera) {
  t.field("fov", &Camera::fov);
  t.field("near_clip", &Camera::near_clip);
  t.field("far_clip", &Camera::far_clip);
}

BUSLINE_COMPONENT(Light) {
  t.field("kind", &Light::kind);
  t.field("color", &Light::color);
  t.field("intensity", &Light::intensity);
  t.field("range", &Light::range);
  t.field("angle", &Light::angle);
}

BUSLINE_COMPONENT(Mirror) {
  t.field("fov", &Mirror::fov);
  t.field("reach", &Mirror::reach);
}

BUSLINE_COMPONENT(SkyMaterial) {
  t.field("top", &SkyMaterial::top);
  t.field("horizon", &SkyMaterial::horizon);
  t.field("ambient", &SkyMaterial::ambient);
  t.field("fog", &SkyMaterial::fog);
  t.field("fog_start", &SkyMaterial::fog_start);
  t.field("fog_end", &SkyMaterial::fog_end);
  t.field("stars", &SkyMaterial::stars);
  t.field("lamps", &SkyMaterial::lamps);
  t.field("initial", &SkyMaterial::initial);
}

BUSLINE_COMPONENT(Animator) {
  t.field("motion", &Animator::motion);
  t.field("parameter", &Animator::parameter);
  t.field("axis", &Animator::axis);
  t.field("amount", &Animator::amount);
  t.field("speed", &Animator::speed);
}

BUSLINE_COMPONENT(AudioSource) {
  t.field("clip", &AudioSource::clip);
  t.field("play_on_awake", &AudioSource::play_on_awake);
  t.field("loop", &AudioSource::loop);
  t.field("volume", &AudioSource::volume);
  // A clip that is found ends the check. Otherwise the error lists the known names, so a misspelt
  // one can be corrected from the message alone.
  t.validate([](AudioSource& a, LoadContext& ctx) {
    if (find_sound_clip(a.clip)) return;
    ctx.field = "clip";
    ctx.error("no sound clip \"" + a.clip + "\" (the clips: " + sound_clip_names() + ")");
  });
}

BUSLINE_COMPONENT(Canvas) {
  t.field("sort_order", &Canvas::sort_order);
  t.field("reference_width", &Canvas::reference_width);
  t.field("reference_height", &Canvas::reference_height);
}

BUSLINE_COMPONENT(UiRect) {
  t.field("anchor", &UiRect::anchor);
  t.field("pivot", &UiRect::pivot);
  t.field("offset", &UiRect::offset);
  t.field("size", &UiRect::size);
  t.field("stretch", &UiRect::stretch);
}

// Registered under an explicit name, unlike its neighbours, whose macro is given just the type.
BUSLINE_COMPONENT_AS(PhoneLayout, "phone_layout") {
  t.field("hidden", &PhoneLayout::hidden);
  t.field("offset", &PhoneLayout::offset);
  t.field("size", &PhoneLayout::size);
}

BUSLINE_COMPONENT(Image) {
  t.field("color", &Image::color);
  t.field("raycast_target", &Image::raycast_target);
  t.field("corner_radius", &Image::corner_radius);
}

BUSLINE_COMPONENT(Text) {
  t.field("text", &Text::text);
  t.field("font_size", &Text::font_size);
  t.field("color", &Text::color);
  t.field("align", &Text::align);
  t.field("bold", &Text::bold);
}

// The fields target, component, handler and argument form one binding and are judged together by
// check_binding, which reads all four from the filled button.
BUSLINE_COMPONENT(Button) {
  t.field("interactable", &Button::interactable);
  t.field("target", &Button::target);
  t.field("component", &Button::component);
  t.field("handler", &Button::handler);
  t.field("argument", &Button::argument);
  t.field("color", &Button::color);
  t.field("cancel", &Button::cancel);
  t.validate(check_binding);
}
