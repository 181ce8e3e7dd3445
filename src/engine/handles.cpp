/*
 * Forwards calls through a handle to its object while that exists, and otherwise does nothing or
 * returns false or an empty handle.
 */
#include "engine/handles.h"

#include "engine/game_object.h"

namespace busline {

ObjRef::ObjRef(GameObject* object) {
  if (object) {
    // Needs an object already owned by a shared_ptr; otherwise shared_from_this() throws.
    ptr_ = object->shared_from_this();
    raw_ = object;
  }
}

void ObjRef::set_active(bool shown) const {
  if (GameObject* o = get()) o->set_active(shown);
}
bool ObjRef::active_self() const {
  GameObject* o = get();
  return o && o->active_self();
}
bool ObjRef::active_in_hierarchy() const {
  GameObject* o = get();
  return o && o->active_in_hierarchy();
}
void ObjRef::destroy() const {
  if (GameObject* o = get()) o->destroy();
}
ObjRef ObjRef::child(int index) const {
  GameObject* o = get();
  return o ? ObjRef(o->child(index)) : ObjRef();
}
ObjRef ObjRef::parent() const {
  GameObject* o = get();
  return o ? ObjRef(o->parent()) : ObjRef();
}

}  // namespace busline
