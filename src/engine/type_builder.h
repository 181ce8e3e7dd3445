/*
 * Turns C++ member pointers into type-erased registry entries, so that code holding a plain
 * Component can load, print, set or call its members by data name. The macro at the end defines a
 * namespace-scope bool whose initialiser adds the type to the TypeRegistry and then hands a
 * TypeBuilder to the block, whose calls fill that type's TypeInfo. For a field, the builder joins
 * a function that finds the storage inside a component to the FieldCodec of the storage's type,
 * chosen at compile time. Loading sends JSON through that codec, which reports bad data to the
 * LoadContext; references are written by a callback that receives the object found for the path.
 */
#pragma once
// Registration of a component type's fields and handlers from member pointers:
//
//   BUSLINE_COMPONENT_AS(LevelController, "gameplay") {
//     t.field("scene1", &LevelController::mode1_environment);
//     t.fields("level", 1, 40, &LevelController::levels);   // "level1" … "level40"
//     t.handler("restart", &LevelController::restart);
//   }
#include <array>
#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/color.h"
#include "engine/game_object.h"
#include "engine/load_context.h"
#include "engine/reflection.h"
#include "engine/component_pool.h"

namespace busline {

// Declared without a body, so registering a field of a type that has no specialisation fails to
// compile. A codec needs load and to_text; from_text and object are optional and are detected by
// the concepts below. The unused second parameter leaves room for specialisations chosen by a
// condition on F.
template <class F, class = void>
struct FieldCodec;

namespace detail {
inline std::string json_kind(const nlohmann::ordered_json& j) { return j.type_name(); }
// Uses the stream's default six significant digits, so the text is for reading and does not
// restore every value exactly: 1234567 becomes "1.23457e+06".
inline std::string format_float(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}
}  // namespace detail

template <>
struct FieldCodec<bool> {
  static void load(bool& out, const nlohmann::ordered_json& j, LoadContext& ctx) {
    // The codecs check before they assign, so after a wrong kind of value the field keeps what it
    // held, usually the member's default.
    if (!j.is_boolean()) return ctx.error("expected true or false, got " + detail::json_kind(j));
    out = j.get<bool>();
  }
  static std::string to_text(const bool& v) { return v ? "true" : "false"; }
  static bool from_text(bool& out, std::string_view t) {
    // The comma expression assigns first and then yields true, which here means "text accepted",
    // not the value stored; the "false" line therefore returns true as well.
    if (t == "true") return out = true, true;
    if (t == "false") return out = false, true;
    return false;
  }
};

template <>
struct FieldCodec<int32_t> {
  static void load(int32_t& out, const nlohmann::ordered_json& j, LoadContext& ctx) {
    // True for signed and unsigned whole numbers alike, but not for a number written with a
    // fraction: 3.0 is refused rather than converted.
    if (!j.is_number_integer()) return ctx.error("expected an integer, got " + detail::json_kind(j));
    // Numbers past INT64_MAX are stored unsigned; read as long long they would wrap to small values.
    if (j.is_number_unsigned() && j.get<unsigned long long>() > uint64_t{std::numeric_limits<int32_t>::max()})
      return ctx.error("integer out of 32-bit range");
    // Whatever is left fits a long long, so this conversion cannot wrap; the test after it catches
    // numbers below the 32-bit minimum.
    auto v = j.get<long long>();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
      return ctx.error("integer out of 32-bit range");
    out = static_cast<int32_t>(v);
  }
  static std::string to_text(const int32_t& v) { return std::to_string(v); }
  static bool from_text(int32_t& out, std::string_view t) {
    try {
      size_t used = 0;
      // Throws on empty or non-numeric text and on numbers too big for a long long; the catch
      // turns each into a plain false with `out` untouched.
      long long v = std::stoll(std::string(t), &used);
      // stoll stops at the first character it cannot use, so "12x" gives used = 2 against a size
      // of 3 and is refused instead of being read as 12.
      if (used != t.size() || v < INT32_MIN || v > INT32_MAX) return false;
      out = static_cast<int32_t>(v);
      return true;
    } catch (...) {
      return false;
    }
  }
};

template <>
struct FieldCodec<float> {
  static void load(float& out, const nlohmann::ordered_json& j, LoadContext& ctx) {
    if (!j.is_number()) return ctx.error("expected a number, got " + detail::json_kind(j));
    double v = j.get<double>();
    if (!std::isfinite(v)) return ctx.error("number is not finite");
    out = static_cast<float>(v);
  }
  static std::string to_text(const float& v) { return detail::format_float(v); }
  static bool from_text(float& out, std::string_view t) {
    try {
      size_t used = 0;
      float v = std::stof(std::string(t), &used);
      // As for integers, trailing characters make the text invalid: "1.5m" uses 3 of its 4
      // characters.
      if (used != t.size()) return false;
      out = v;
      return true;
    } catch (...) {
      return false;
    }
  }
};

template <>
struct FieldCodec<std::string> {
  static void load(std::string& out, const nlohmann::ordered_json& j, LoadContext& ctx) {
    if (!j.is_string()) return ctx.error("expected a text, got " + detail::json_kind(j));
    out = j.get<std::string>();
  }
  static std::string to_text(const std::string& v) { return v; }
  static bool from_text(std::string& out, std::string_view t) {
    out = std::string(t);
    return true;
  }
};

template <>
struct FieldCodec<Vec3> {
  static void load(Vec3& out, const nlohmann::ordered_json& j, LoadContext& ctx) {
    // Two numbers are a 2D value (z = 0): sizes and anchors on the canvas.
    bool ok = j.is_array() && (j.size() == 2 || j.size() == 3);
    // The test of `ok` in the loop condition keeps a value that is no array, or has the wrong
    // length, from being indexed, and ends the loop at the first element that is not a number.
    for (size_t i = 0; ok && i < j.size(); ++i) ok = j[i].is_number();
    if (!ok) return ctx.error("expected [x, y, z] or [x, y]");
    out = {j[0].get<float>(), j[1].get<float>(), j.size() == 3 ? j[2].get<float>() : 0.0f};
  }
  static std::string to_text(const Vec3& v) {
    return detail::format_float(v.x) + " " + detail::format_float(v.y) + " " + detail::format_float(v.z);
  }
};

template <>
struct FieldCodec<Color> {
  static void load(Color& out, const nlohmann::ordered_json& j, LoadContext& ctx) {
    bool ok = j.is_array() && (j.size() == 3 || j.size() == 4);
    for (size_t i = 0; ok && i < j.size(); ++i) ok = j[i].is_number();
    if (!ok) return ctx.error("expected [r, g, b] or [r, g, b, a]");
    // Three numbers give an opaque colour: [1, 0, 0] loads as 1, 0, 0, 1.
    out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() == 4 ? j[3].get<float>() : 1.0f};
  }
  static std::string to_text(const Color& c) {
    return detail::format_float(c.r) + " " + detail::format_float(c.g) + " " + detail::format_float(c.b) + " " +
           detail::format_float(c.a);
  }
};

template <>
struct FieldCodec<ObjRef> {
  static void load(ObjRef& out, const nlohmann::ordered_json& j, LoadContext& ctx) {
    // Null is accepted without an error and leaves the reference as it was.
    if (j.is_null()) return;
    if (!j.is_string()) return ctx.error("expected an object path, got " + detail::json_kind(j));
    // The callback writes through this address, so the field must not move before the callback has
    // run; a component or list that relocated its storage in between would leave the pointer
    // dangling.
    ObjRef* target = &out;
    ctx.defer_reference(j.get<std::string>(), [target](GameObject* o, std::string&) {
      *target = ObjRef(o);
      return true;
    });
  }
  static std::string to_text(const ObjRef& r) { return r ? r->path() : ""; }
  static GameObject* object(const ObjRef& r) { return r.get(); }
};

template <class T>
struct FieldCodec<CompRef<T>> {
  static void load(CompRef<T>& out, const nlohmann::ordered_json& j, LoadContext& ctx) {
    if (j.is_null()) return;
    if (!j.is_string()) return ctx.error("expected an object path, got " + detail::json_kind(j));
    CompRef<T>* target = &out;
    ctx.defer_reference(j.get<std::string>(), [target](GameObject* o, std::string& why) {
      // Finding the object is not enough here: it must also carry a T. If not, the callback fills
      // `why` and returns false, and the reference stays unset.
      T* c = o->get_component<T>();
      if (!c) {
        // The message uses the name the type was registered under, the one scene files use; for an
        // unregistered type it reads "has no such component".
        const TypeInfo* ti = TypeRegistry::instance().find(std::type_index(typeid(T)));
        why = "object \"" + o->path() + "\" has no " + (ti ? ti->name : std::string("such")) + " component";
        return false;
      }
      *target = CompRef<T>(c);
      return true;
    });
  }
  static std::string to_text(const CompRef<T>& r) { return r ? r.object()->path() : ""; }
  static GameObject* object(const CompRef<T>& r) { return r.object(); }
};

template <class E>
struct FieldCodec<std::vector<E>> {
  static void load(std::vector<E>& out, const nlohmann::ordered_json& j, LoadContext& ctx) {
    if (!j.is_array()) return ctx.error("expected a list, got " + detail::json_kind(j));
    out.clear();
    // Sized in full before any element loads, because reference elements hand out their own
    // addresses; growing the list one by one would move them. Clearing first makes every element
    // start from its default, so nothing of an earlier list survives.
    out.resize(j.size());
    std::string base = ctx.field;
    for (size_t i = 0; i < j.size(); ++i) {
      // Errors name the element at fault, such as "stops[2]" for the third entry of "stops".
      // Nested lists add a further index, since each level builds on the name it finds and puts it
      // back afterwards.
      ctx.field = base + "[" + std::to_string(i) + "]";
      FieldCodec<E>::load(out[i], j[i], ctx);
    }
    ctx.field = base;
  }
  static std::string to_text(const std::vector<E>& v) {
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) {
      if (i) s += ",";
      s += FieldCodec<E>::to_text(v[i]);
    }
    return s;
  }
};

namespace detail {
// Holds for codecs that can give the GameObject behind a value, here ObjRef and CompRef; add_field
// uses it to decide what object_at answers.
template <class F>
concept HasObject = requires(const F& f) { FieldCodec<F>::object(f); };
template <class F>
concept HasFromText = requires(F& f, std::string_view t) { FieldCodec<F>::from_text(f, t); };
}  // namespace detail

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class F, class B>
    requires std::is_base_of_v<B, T>
  TypeBuilder& field(const char* name, F B::*member) {
    // F and B are deduced apart from T because a pointer to an inherited member has the base
    // class's type. The generic lambda yields a const reference for a const component and a
    // writable one otherwise, so one accessor serves both loading and printing.
    add_field<F>(name, [member](auto& c) -> auto& { return c.*member; });
    return *this;
  }

  /// Numbered fields kept in an array: binds the data names `prefix` + first … `prefix` + last
  /// (+ `suffix`: "tuorist1d") to the elements from `first_element` on, one registry entry per
  /// name, so scene files, load errors and scripts see the same names as for single fields.
  /// A range past the end of the array is a programming error and throws at registration.
  template <class E, size_t N, class B>
    requires std::is_base_of_v<B, T>
  TypeBuilder& fields(const char* prefix, int first, int last, std::array<E, N> B::*member, size_t first_element = 0,
                      const char* suffix = "") {
    // The reversed range is tested first, so the difference cast to size_t is never negative. With
    // N = 40, names 1 to 40 end at element 39 and fit; 1 to 41 would reach element 40 and throw.
    // Thrown from the macro's static initialiser, the exception cannot be caught and ends the
    // program.
    if (last < first || first_element + static_cast<size_t>(last - first) >= N)
      throw std::out_of_range(std::string("fields \"") + prefix + "\": " + std::to_string(first) + ".." +
                              std::to_string(last) + " from element " + std::to_string(first_element) +
                              " does not fit an array of " + std::to_string(N));
    for (int n = first; n <= last; ++n) {
      size_t at = first_element + static_cast<size_t>(n - first);
      add_field<E>(prefix + std::to_string(n) + suffix, [member, at](auto& c) -> auto& { return (c.*member)[at]; });
    }
    return *this;
  }

  /// One element of an array member under its own data name, for a numbered set whose names
  /// break the pattern ("waypoints_Back" beside "waypoints_1Back"); past the end it throws.
  template <class E, size_t N, class B>
    requires std::is_base_of_v<B, T>
  TypeBuilder& field(const char* name, std::array<E, N> B::*member, size_t element) {
    if (element >= N)
      throw std::out_of_range(std::string("field \"") + name + "\": element " + std::to_string(element) +
                              " does not fit an array of " + std::to_string(N));
    add_field<E>(name, [member, element](auto& c) -> auto& { return (c.*member)[element]; });
    return *this;
  }

  TypeBuilder& handler(const char* name, void (T::*fn)()) {
    // The flag tells handlers that take the caller's text from those that do not; here it is false
    // and the text is dropped.
    info_.handlers.push_back({name, false, [fn](Component& c, const std::string&) { (static_cast<T&>(c).*fn)(); }});
    return *this;
  }
  TypeBuilder& handler(const char* name, void (T::*fn)(std::string btn)) {
    info_.handlers.push_back(
        {name, true, [fn](Component& c, const std::string& arg) { (static_cast<T&>(c).*fn)(arg); }});
    return *this;
  }
  /// A timed sequence that can be started by name (through a button or a delayed call).
  TypeBuilder& sequence(const char* name, Sequence (T::*fn)()) {
    // Calling the member function only creates the Sequence; the component's start_sequence then
    // takes it over.
    info_.handlers.push_back({name, false, [fn](Component& c, const std::string&) {
                                c.start_sequence((static_cast<T&>(c).*fn)());
                              }});
    return *this;
  }
  TypeBuilder& validate(std::function<void(T&, LoadContext&)> v) {
    // Assigned, not appended: a second validate call for the same type replaces the first.
    info_.validate = [v](Component& c, LoadContext& ctx) { v(static_cast<T&>(c), ctx); };
    return *this;
  }
  /// Numbered handlers: `prefix` + first … `prefix` + last ("level1" … "level40") all call
  /// `fn` with the number of the name they were called by.
  TypeBuilder& handlers(const char* prefix, int first, int last, void (T::*fn)(int)) {
    if (last < first) throw std::out_of_range(std::string("handlers \"") + prefix + "\": empty range");
    // Each entry captures its own copy of n, so "level7" calls fn(7). A range of one number is
    // allowed.
    for (int n = first; n <= last; ++n)
      info_.handlers.push_back(
          {prefix + std::to_string(n), false, [fn, n](Component& c, const std::string&) { (static_cast<T&>(c).*fn)(n); }});
    return *this;
  }

 private:
  /// Registers one field whose storage `at` finds in a component (a member, or an element of one).
  template <class F, class At>
  void add_field(std::string name, At at) {
    FieldInfo f;
    f.name = std::move(name);
    // The casts to T here and below are unchecked, so an entry may be used only with components of
    // the type it was registered for.
    f.load = [at](Component& c, const nlohmann::ordered_json& j, LoadContext& ctx) {
      FieldCodec<F>::load(at(static_cast<T&>(c)), j, ctx);
    };
    f.to_text = [at](const Component& c) { return FieldCodec<F>::to_text(at(static_cast<const T&>(c))); };
    // A single reference answers to index 0, a list of references to each valid index; other
    // indexes and other kinds of field give null.
    f.object_at = [at](const Component& c, int index) -> GameObject* {
      const F& v = at(static_cast<const T&>(c));
      if constexpr (detail::HasObject<F>) {
        return index == 0 ? FieldCodec<F>::object(v) : nullptr;
      } else if constexpr (requires { typename F::value_type; } && !std::is_same_v<F, std::string>) {
        using E = typename F::value_type;
        if constexpr (detail::HasObject<E>) {
          if (index < 0 || index >= static_cast<int>(v.size())) return nullptr;
          return FieldCodec<E>::object(v[static_cast<size_t>(index)]);
        }
      }
      return nullptr;
    };
    // Types whose codec has no from_text, such as Vec3, Color, references and lists, leave this
    // entry unset, so callers must test it before use.
    if constexpr (detail::HasFromText<F>) {
      f.from_text = [at](Component& c, std::string_view t) { return FieldCodec<F>::from_text(at(static_cast<T&>(c)), t); };
    }
    info_.fields.push_back(std::move(f));
  }

  TypeInfo& info_;
};

template <class T>
TypeBuilder<T> register_component(const char* name) {
  // The type index recorded here is what lets the CompRef codec find the data name from T.
  TypeInfo& info = TypeRegistry::instance().add(name, std::type_index(typeid(T)),
                                               [] { return std::static_pointer_cast<Component>(make_component<T>()); });
  info.callins = callins_of<T>();
  return TypeBuilder<T>(info);
}

// Two steps are needed because ## pastes its operands unexpanded; the outer macro lets the
// arguments expand first. The pasted result must be one identifier, so `Type` has to be a plain
// name without "::" or template arguments.
#define BUSLINE_CONCAT_INNER(a, b) a##b
#define BUSLINE_CONCAT(a, b) BUSLINE_CONCAT_INNER(a, b)
/// Registers component type `Type` under the name scene files use for it (`DataName`, a string
/// literal), which may differ from the C++ name; the block receives `t`, a TypeBuilder.
#define BUSLINE_COMPONENT_AS(Type, DataName)                                         \
  static void BUSLINE_CONCAT(busline_describe_, Type)(::busline::TypeBuilder<Type> & t); \
  namespace {                                                                        \
  const bool BUSLINE_CONCAT(busline_registered_, Type) = [] {                        \
    auto t = ::busline::register_component<Type>(DataName);                           \
    BUSLINE_CONCAT(busline_describe_, Type)(t);                                       \
    return true;                                                                     \
  }();                                                                               \
  }                                                                                  \
  static void BUSLINE_CONCAT(busline_describe_, Type)([[maybe_unused]] ::busline::TypeBuilder<Type> & t)
/// Registers component type `Type` under its own C++ name.
#define BUSLINE_COMPONENT(Type) BUSLINE_COMPONENT_AS(Type, #Type)

}  // namespace busline
