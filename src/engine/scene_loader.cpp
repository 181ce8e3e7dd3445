#include "engine/scene_loader.h"

#include <cerrno>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/file_ops.h"
#include "engine/game_object.h"
#include "engine/load_context.h"
#include "engine/physics.h"
#include "engine/reflection.h"
#include "engine/scene.h"

namespace busline {

namespace {

using json = nlohmann::ordered_json;

// Deeper trees are refused: a hostile file could otherwise nest objects until the
// recursive walks over parents and children run out of stack. Real scenes use a handful.
constexpr int kMaxDepth = 100;

const std::set<std::string, std::less<>> kObjectKeys = {"name", "tag", "active", "position", "rotation", "scale",
                                                        "components", "children"};

bool read_vec3(const json& j, Vec3& out) {
  if (!j.is_array() || j.size() != 3) return false;
  for (auto& e : j)
    if (!e.is_number()) return false;
  out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
  return true;
}

struct Builder {
  Scene& scene;
  LoadContext& ctx;
  std::vector<Component*> created;

  void object(const json& j, GameObject* parent, const std::string& parent_path, size_t index, int depth) {
    ctx.component.clear();
    ctx.field.clear();
    std::string fallback = parent_path + "/#" + std::to_string(index);
    if (!j.is_object()) {
      ctx.object_path = fallback;
      ctx.error("expected an object, got " + std::string(j.type_name()));
      return;
    }
    auto name_it = j.find("name");
    if (name_it == j.end() || !name_it->is_string() || name_it->get<std::string>().empty() ||
        name_it->get<std::string>().find('/') != std::string::npos) {
      ctx.object_path = fallback;
      ctx.field = "name";
      ctx.error("every object needs a non-empty name without '/'");
      ctx.field.clear();
      return;
    }
    std::string name = name_it->get<std::string>();
    std::string path = parent_path + "/" + name;
    ctx.object_path = path;
    if (scene.path_indexed(path)) {
      ctx.error("duplicate path");
      return;
    }
    GameObject* o = scene.create_object(name, parent);
    scene.index_path(o, path);
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (!kObjectKeys.count(it.key())) {
        ctx.field = it.key();
        ctx.error("unknown object key");
        ctx.field.clear();
      }
    }
    if (auto t = j.find("tag"); t != j.end()) {
      if (t->is_string())
        o->set_tag(t->get<std::string>());
      else
        field_error("tag", "expected a text");
    }
    if (auto a = j.find("active"); a != j.end()) {
      if (a->is_boolean())
        o->set_active(a->get<bool>());
      else
        field_error("active", "expected true or false");
    }
    Vec3 v;
    if (auto p = j.find("position"); p != j.end()) {
      if (read_vec3(*p, v))
        o->set_local_position(v);
      else
        field_error("position", "expected [x, y, z]");
    }
    if (auto r = j.find("rotation"); r != j.end()) {
      if (read_vec3(*r, v))
        o->set_local_rotation(Quat::euler(v));
      else
        field_error("rotation", "expected [x, y, z] in degrees");
    }
    if (auto s = j.find("scale"); s != j.end()) {
      if (read_vec3(*s, v))
        o->set_local_scale(v);
      else
        field_error("scale", "expected [x, y, z]");
    }
    if (auto cs = j.find("components"); cs != j.end()) {
      if (!cs->is_array())
        field_error("components", "expected a list");
      else
        for (auto& c : *cs) component(c, *o);
    }
    if (auto ch = j.find("children"); ch != j.end()) {
      if (!ch->is_array()) {
        field_error("children", "expected a list");
      } else if (depth >= kMaxDepth && !ch->empty()) {
        ctx.field = "children";
        ctx.error("objects nested more than " + std::to_string(kMaxDepth) + " deep");
        ctx.field.clear();
      } else {
        size_t i = 0;
        for (auto& c : *ch) object(c, o, path, i++, depth + 1);
      }
    }
  }

  void field_error(const char* field, const char* message) {
    ctx.field = field;
    ctx.error(message);
    ctx.field.clear();
  }

  void component(const json& j, GameObject& o) {
    ctx.object_path = o.path();
    ctx.component.clear();
    ctx.field.clear();
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
      ctx.field = "components";
      ctx.error("every component needs a \"type\"");
      ctx.field.clear();
      return;
    }
    std::string type_name = j["type"].get<std::string>();
    const TypeInfo* type = TypeRegistry::instance().find(type_name);
    if (!type) {
      ctx.error("unknown component \"" + type_name + "\"");
      return;
    }
    ctx.component = type_name;
    std::shared_ptr<Component> c = type->create();
    Component* raw = c.get();
    o.attach(std::move(c), type->type);
    created.push_back(raw);
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      if (key == "type") continue;
      ctx.field = key;
      if (key == "enabled") {
        if (it->is_boolean())
          raw->set_enabled(it->get<bool>());
        else
          ctx.error("expected true or false");
        continue;
      }
      const FieldInfo* f = type->field(key);
      if (!f) {
        ctx.error("unknown field");
        continue;
      }
      f->load(*raw, *it, ctx);
    }
    ctx.field.clear();
    ctx.component.clear();
  }
};

}  // namespace

namespace {

// Arrays and objects nested deeper than this are refused before any tree is built: a file of a
// few megabytes of "[[[[" would otherwise cost gigabytes and seconds. Scenes nest a few dozen
// levels; objects nested too deeply (two levels each) are refused later, by object, with their path.
constexpr int kMaxJsonNesting = 50'000;

/// The line of the first bracket that opens level kMaxJsonNesting + 1, or 0 when none does.
/// Brackets inside strings do not count.
std::size_t too_deep_at_line(std::string_view text) {
  int depth = 0;
  std::size_t line = 1;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') ++line;
    if (in_string) {
      if (c == '\\') ++i;  // the escaped character cannot end the string
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonNesting) return line;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return 0;
}

/// Parses `text` into `root`; false (with the error recorded) on a syntax fault.
bool parse(std::string_view text, json& root, LoadContext& ctx) {
  if (const std::size_t line = too_deep_at_line(text)) {
    ctx.error("line " + std::to_string(line) + ": arrays and objects nested more than " +
              std::to_string(kMaxJsonNesting) + " deep");
    return false;
  }
  try {
    root = json::parse(text.begin(), text.end());
    return true;
  } catch (const json::exception& e) {
    // A syntax error's message carries the line and column; a number too large
    // for a double (out_of_range) only names the number.
    std::string what = e.what();
    auto pos = what.find("parse error");
    if (pos == std::string::npos && (pos = what.find("] ")) != std::string::npos) pos += 2;
    ctx.error(pos == std::string::npos ? what : what.substr(pos));
    return false;
  }
}

/// Builds the scene from a parsed file. The tree is several times the file's size, so it is
/// dropped as soon as every object exists, before references resolve and components validate.
SceneLoadResult build(LoadContext& ctx, json root, std::string scene_name) {
  SceneLoadResult result;
  auto scene = std::make_unique<Scene>(std::move(scene_name));
  if (!root.is_object() || !root.contains("objects") || !root["objects"].is_array()) {
    ctx.error("expected { \"objects\": [ ... ] }");
    result.errors = ctx.errors();
    return result;
  }
  for (auto it = root.begin(); it != root.end(); ++it)
    if (it.key() != "objects") {
      ctx.field = it.key();
      ctx.error("unknown scene key");
      ctx.field.clear();
    }
  Builder builder{*scene, ctx, {}};
  size_t i = 0;
  for (auto& o : root["objects"]) builder.object(o, nullptr, "", i++, 1);
  root = nullptr;
  ctx.object_path.clear();
  ctx.component.clear();
  ctx.field.clear();
  ctx.run_deferred(*scene);
  if (ctx.ok()) {
    // Moving bodies piled in one spot make the physics keep a contact record per pair: a few
    // thousand cost gigabytes. No scene of the game needs more than a handful.
    std::size_t moving = 0;
    for (Component* c : builder.created)
      if (const auto* rb = dynamic_cast<const Rigidbody*>(c); rb && !rb->is_kinematic()) ++moving;
    if (moving > kMaxMovingBodies)
      ctx.error("expected at most " + std::to_string(kMaxMovingBodies) + " moving rigid bodies, got " +
                std::to_string(moving));
  }
  if (ctx.ok()) {
    for (Component* c : builder.created) {
      if (!c->type() || !c->type()->validate) continue;
      ctx.object_path = c->game_object().path();
      ctx.component = c->type_name();
      ctx.field.clear();
      c->type()->validate(*c, ctx);
    }
  }
  if (!ctx.ok()) {
    result.errors = ctx.errors();
    return result;
  }
  result.scene = std::move(scene);
  return result;
}

}  // namespace

SceneLoadResult SceneLoader::load_text(std::string_view label, std::string_view text, std::string scene_name) {
  LoadContext ctx{std::string(label)};
  json root;
  if (!parse(text, root, ctx)) return {nullptr, ctx.errors()};
  return build(ctx, std::move(root), std::move(scene_name));
}

SceneLoadResult SceneLoader::load_file(const std::string& path, std::string scene_name) {
  std::string label = path.substr(path.find_last_of('/') + 1);
  std::string text;
  // Regular files only (a FIFO would hang the open for ever), and no more than a scene can need.
  if (read_regular_file(path, text, kMaxSceneFileBytes, false) != 0) {
    const int e = errno;
    SceneLoadResult r;
    r.errors.push_back(label + ": cannot load " + path + ": " + describe_read_error(e, kMaxSceneFileBytes, true));
    return r;
  }
  LoadContext ctx{label};
  json root;
  const bool parsed = parse(text, root, ctx);
  // The text is done with once parsed: a large scene should not hold it beside its tree.
  std::string().swap(text);
  if (!parsed) return {nullptr, ctx.errors()};
  return build(ctx, std::move(root), std::move(scene_name));
}

}  // namespace busline
