/*
 * Runs a script against the live engine in two stages: the whole text is first split into numbered
 * lines of words, then the lines run in order until one fails. Each line goes to a step added by
 * the game or to a built-in one, which drives the engine, its input, the saved keys or the flags,
 * or compares one of them with the wanted value. Failure texts travel upwards as plain strings,
 * empty meaning success, and run_text adds the file and line before storing them in failure_.
 * Object names in any step go through resolve, so they all share one syntax.
 */
#include "engine/script_runner.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "engine/engine.h"
#include "engine/file_ops.h"
#include "engine/game_object.h"
#include "engine/prefs_store.h"
#include "engine/reflection.h"
#include "engine/stop_signal.h"
#include "engine/type_builder.h"
#include "engine/ui.h"

namespace busline {

// Words end at a blank or at a closing quote, so `"a b"c` gives two words, `a b` and `c`. A quote
// opens a group only at the start of a word; inside an unquoted word it is an ordinary character.
// On failure `words` keeps the words read before the bad one.
bool split_script_line(std::string_view line, std::vector<std::string>& words, std::string& error) {
  words.clear();
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size()) break;
    std::string word;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        // Only `\"` and `\\` are escapes. A backslash before anything else stays in the text, so
        // `\n` inside quotes is two characters.
        if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
          word += line[i++];
        } else if (c == '"') {
          closed = true;
          break;
        } else {
          word += c;
        }
      }
      // Without the flag, text that ran out could not be told from text closed by the line's last
      // character.
      if (!closed) {
        error = "unterminated quoted text";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
    }
    words.push_back(std::move(word));
  }
  return true;
}

// `out` is written only on success, so a caller's value survives a refused text.
bool parse_script_seconds(std::string_view text, double& out) {
  // Only what a decimal needs: strtod alone would take "inf", "nan" and "0x10".
  if (text.empty() || text.size() > 64 || text.find_first_not_of("0123456789.eE+-") != std::string_view::npos)
    return false;
  // strtod needs a terminated string, which a string_view does not promise.
  const std::string s(text);
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // The end check refuses text that is only partly a number: "1.5.2" stops after "1.5" and "5-3"
  // after "5". ERANGE has to be cleared beforehand because strtod never resets it.
  if (end != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(v) || v < 0 || v > kMaxScriptSeconds)
    return false;
  out = v;
  return true;
}

// Meant for text that parse_script_seconds refused: it parses again only to choose the wording.
// "1e300" is read to its end and gets the range message, while "3s" stops at the "s" and gets the
// short one.
std::string script_seconds_error(std::string_view text) {
  // Empty text also leaves `end` at the end of the string, hence the separate empty test below.
  const std::string s(text);
  char* end = nullptr;
  std::strtod(s.c_str(), &end);
  // Something strtod reads as a number ("inf", "0x10", "1e300", "-2") is named with the range.
  if (!s.empty() && end == s.c_str() + s.size())
    return "expected seconds from 0 to " + std::to_string(static_cast<long long>(kMaxScriptSeconds)) +
           " as a plain decimal, got \"" + s + "\"";
  return "expected seconds, got \"" + s + "\"";
}

namespace {

// The argument counts leave out the step name itself; `usage` is what the user sees when the count
// is wrong.
struct StepShape {
  const char* name;
  size_t min_args, max_args;
  const char* usage;
};

// Only the number of words is checked from this table. A new built-in step needs both a row here
// and a branch in run_line, since a name without a row is refused before the branches are reached.
const StepShape kSteps[] = {
    {"wait", 1, 1, "wait SECONDS"},
    {"frames", 1, 1, "frames N"},
    {"hold", 2, 2, "hold up|down|left|right|space SECONDS"},
    {"load", 1, 1, "load SCENE"},
    {"press", 1, 1, "press OBJ"},
    {"call", 3, 4, "call OBJ COMPONENT HANDLER [TEXT]"},
    {"enter", 2, 2, "enter OBJ OTHER"},
    {"exit", 2, 2, "exit OBJ OTHER"},
    {"set", 3, 3, "set key NAME VALUE | set flag CLASS.FIELD true|false"},
    {"flush", 0, 0, "flush"},
    {"say", 1, 1, "say TEXT"},
    {"expect", 2, 4, "expect scene|key|flag|shown|hidden|text|field|distance|ad ..."},
};


/// A finite number of at least 0 (a distance's bound).
bool parse_number(const std::string& s, double& out) {
  // stod throws on text that is no number and on overflow; both become false. `used` catches
  // trailing characters, as in "12m", where it is 2 of 3. `out` may already hold a refused value
  // when this returns false.
  try {
    size_t used = 0;
    out = std::stod(s, &used);
    return used == s.size() && std::isfinite(out) && out >= 0;
  } catch (...) {
    return false;
  }
}

// Decimal whole numbers only: "12.5" stops at the dot and is refused, and a value too large for 64
// bits throws and is refused too.
bool parse_int(const std::string& s, long long& out) {
  try {
    size_t used = 0;
    out = std::stoll(s, &used);
    return used == s.size();
  } catch (...) {
    return false;
  }
}

std::string quote(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

// A malformed line does not stop the parse, so `errors` collects them all. Every line stored has
// at least one word, because blank and comment lines are skipped first; run_line relies on that
// when it reads the first word.
bool parse_script(std::string_view text, std::vector<ScriptLine>& lines, std::vector<std::string>& errors,
                  const std::string& file_label) {
  size_t start = 0;
  int number = 0;
  // `<=` lets an empty last line through, and the break at the end of the text stops the loop. For
  // "a\n" the second pass starts at 2, the text's size, finds an empty line and leaves.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(start, end - start);
    ++number;
    start = end + 1;
    size_t first = raw.find_first_not_of(" \t\r");
    // `#` starts a comment only as the first visible character; later in a line it is part of a
    // word.
    if (first == std::string_view::npos || raw[first] == '#') {
      if (end == text.size()) break;
      continue;
    }
    ScriptLine line;
    line.number = number;
    std::string error;
    if (!split_script_line(raw, line.words, error)) {
      errors.push_back(file_label + ":" + std::to_string(number) + ": " + error);
    } else {
      lines.push_back(std::move(line));
    }
    if (end == text.size()) break;
  }
  return errors.empty();
}

// The prefix picks the lookup: "tag:", then "@", then a plain scene path. `why` is written only on
// failure and is worded to follow "expected an object, got ".
GameObject* ScriptRunner::resolve(const std::string& name, std::string& why) const {
  Scene& scene = engine_.scene();
  if (name.rfind("tag:", 0) == 0) {
    GameObject* o = scene.find_with_tag(name.substr(4));
    if (!o) why = "no shown object tagged " + quote(name.substr(4));
    return o;
  }
  if (!name.empty() && name[0] == '@') {
    std::string rest = name.substr(1);
    // The first dot splits type from field: "@Door.targets[2]" gives type Door, field targets and
    // index 2. Without brackets the index stays 0, and without a dot the component's own object is
    // the answer.
    size_t dot = rest.find('.');
    std::string type = rest.substr(0, dot);
    Component* c = scene.find_component(type);
    if (!c) {
      why = "no " + type + " component in scene " + quote(scene.name());
      return nullptr;
    }
    if (dot == std::string::npos) return &c->game_object();
    std::string field = rest.substr(dot + 1);
    int index = 0;
    if (size_t br = field.find('['); br != std::string::npos && field.back() == ']') {
      long long i = 0;
      if (!parse_int(field.substr(br + 1, field.size() - br - 2), i)) {
        why = "bad index in " + quote(name);
        return nullptr;
      }
      index = static_cast<int>(i);
      field = field.substr(0, br);
    }
    const FieldInfo* f = c->type()->field(field);
    if (!f) {
      why = type + " has no field " + quote(field);
      return nullptr;
    }
    GameObject* o = f->object_at(*c, index);
    if (!o) why = quote(name) + " refers to no object";
    return o;
  }
  GameObject* o = scene.find(name);
  if (!o) why = "no object " + quote(name);
  return o;
}

// Needs a line with at least one word. "expect field" with a value never arrives here, because
// run_text handles it.
std::string ScriptRunner::run_line(const ScriptLine& line) {
  const auto& w = line.words;
  const std::string& step = w[0];
  std::vector<std::string> args(w.begin() + 1, w.end());
  // Game steps are looked up first, so one with a built-in name replaces it, and they check their
  // own argument count.
  if (auto it = custom_.find(step); it != custom_.end()) return it->second(*this, args);
  const StepShape* shape = nullptr;
  for (auto& s : kSteps)
    if (step == s.name) shape = &s;
  if (!shape) return "expected a known step, got " + quote(step);
  if (args.size() < shape->min_args || args.size() > shape->max_args)
    return std::string("expected \"") + shape->usage + "\", got " + std::to_string(args.size()) + " arguments";

  std::string why;
  // Each failed lookup overwrites `why`, so it has to be reported before the next object is
  // resolved.
  auto object = [&](const std::string& n) { return resolve(n, why); };

  if (step == "wait") {
    double s = 0;
    if (!parse_script_seconds(args[0], s)) return script_seconds_error(args[0]);
    engine_.run_for(s);
  } else if (step == "frames") {
    long long n = 0;
    if (!parse_int(args[0], n) || n < 0) return "expected a frame count, got " + quote(args[0]);
    // A quit during the step ends it early without making it fail.
    for (long long i = 0; i < n && !engine_.quit_requested(); ++i) engine_.frame();
  } else if (step == "hold") {
    // Holds a driving key in the input the window would deliver, so the bus drives as a player drives it.
    static const char* const keys[] = {"up", "down", "left", "right", "space"};
    bool known = false;
    for (const char* k : keys) known = known || args[0] == k;
    if (!known) return "expected up, down, left, right or space, got " + quote(args[0]);
    double s = 0;
    if (!parse_script_seconds(args[1], s)) return script_seconds_error(args[1]);
    // The key stays in the set for the whole run and is taken out afterwards; left there, it would
    // keep driving the bus in the steps that follow.
    engine_.input().keys_held.insert(args[0]);
    engine_.run_for(s);
    engine_.input().keys_held.erase(args[0]);
  } else if (step == "load") {
    // The name is checked here so that a typo fails on this line. A load that fails later is
    // noticed by run_text after a step.
    if (engine_.catalogue_index(args[0]) < 0) return "expected a scene name, got " + quote(args[0]);
    engine_.request_load(args[0]);
  } else if (step == "press") {
    GameObject* o = object(args[0]);
    if (!o) return "expected an object, got " + why;
    Button* b = o->get_component<Button>();
    if (!b) return "expected a button at " + quote(args[0]) + ", got an object without one";
    // A player could not press a hidden or disabled button, so the script may not either.
    if (!o->active_in_hierarchy()) return "expected a shown button " + quote(args[0]) + ", got hidden";
    if (!b->interactable) return "expected an interactable button " + quote(args[0]) + ", got not interactable";
    b->press();
  } else if (step == "call") {
    GameObject* o = object(args[0]);
    if (!o) return "expected an object, got " + why;
    Component* c = o->get_component(args[1]);
    if (!c) return "expected a " + args[1] + " component on " + o->path() + ", got none";
    const HandlerInfo* h = c->type()->handler(args[2]);
    if (!h) return "expected a handler of " + args[1] + ", got " + quote(args[2]);
    // A missing TEXT reaches the handler as the empty string.
    h->call(*c, args.size() > 3 ? args[3] : std::string());
  } else if (step == "enter" || step == "exit") {
    GameObject* a = object(args[0]);
    if (!a) return "expected an object, got " + why;
    GameObject* b = object(args[1]);
    if (!b) return "expected an object, got " + why;
    engine_.scene().deliver_trigger(*a, *b, step == "enter" ? TriggerPhase::enter : TriggerPhase::exit);
  } else if (step == "set") {
    if (args[0] == "key") {
      long long v = 0;
      // The range is tested on the 64-bit value, before the cast could change it.
      if (!parse_int(args[2], v) || v < INT32_MIN || v > INT32_MAX)
        return "expected a 32-bit integer, got " + quote(args[2]);
      prefs().set_int(args[1], static_cast<int32_t>(v));
    } else if (args[0] == "flag") {
      // An unset find_flag would throw when called, so it counts as knowing no flags.
      bool* f = find_flag ? find_flag(args[1]) : nullptr;
      if (!f) return "expected a flag name, got " + quote(args[1]);
      if (args[2] != "true" && args[2] != "false") return "expected true or false, got " + quote(args[2]);
      *f = args[2] == "true";
    } else {
      return "expected \"key\" or \"flag\", got " + quote(args[0]);
    }
  } else if (step == "say") {
    // A line on standard output, so a watching process knows the run got here.
    // A reader that went away (EPIPE) stops the run like a stop signal, saved.
    if (std::printf("%s\n", args[0].c_str()) < 0 || std::fflush(stdout) != 0) check_output_error(errno);
  } else if (step == "flush") {
    if (!prefs().flush()) return "expected the store to flush, got " + quote(prefs().last_error());
  } else if (step == "expect") {
    const std::string& what = args[0];
    // Counts include the subject word, so "expect key NAME VALUE" needs 3. A known subject with
    // the wrong count falls through to the last branch and its usage text.
    auto need = [&](size_t n) { return args.size() == n; };
    if (what == "scene" && need(2)) {
      if (engine_.scene_name() != args[1]) return "expected scene " + quote(args[1]) + ", got " + quote(engine_.scene_name());
    } else if (what == "key" && need(3)) {
      long long v = 0;
      if (!parse_int(args[2], v)) return "expected an integer value, got " + quote(args[2]);
      int32_t got = prefs().get_int(args[1]);
      // The comparison is made in 64 bits, so a wanted value outside the 32-bit range is a
      // mismatch and does not wrap.
      if (got != v) return "expected key " + quote(args[1]) + " = " + args[2] + ", got " + std::to_string(got);
    } else if (what == "flag" && need(3)) {
      bool* f = find_flag ? find_flag(args[1]) : nullptr;
      if (!f) return "expected a flag name, got " + quote(args[1]);
      std::string got = *f ? "true" : "false";
      if (got != args[2]) return "expected flag " + args[1] + " " + args[2] + ", got " + got;
    } else if ((what == "shown" || what == "hidden") && need(2)) {
      GameObject* o = object(args[1]);
      if (!o) return "expected an object, got " + why;
      bool shown = o->active_in_hierarchy();
      if (shown != (what == "shown"))
        return "expected " + o->path() + " " + what + ", got " + (shown ? "shown" : "hidden");
    } else if (what == "text" && need(3)) {
      GameObject* o = object(args[1]);
      if (!o) return "expected an object, got " + why;
      Text* t = o->get_component<Text>();
      if (!t) return "expected a text label on " + o->path() + ", got none";
      if (t->text != args[2]) return "expected text " + quote(args[2]) + ", got " + quote(t->text);
    } else if (what == "field" && args.size() == 4) {
      // Reached only when the value is missing, since the complete form has one word more than the
      // table allows and is taken by run_text.
      return "expected \"expect field OBJ COMPONENT FIELD VALUE\", got 3 arguments";
    } else if (what == "distance" && need(4)) {
      // The straight-line distance between two objects' world positions, against a bound.
      GameObject* a = object(args[1]);
      if (!a) return "expected an object, got " + why;
      GameObject* b = object(args[2]);
      if (!b) return "expected an object, got " + why;
      const std::string& want = args[3];
      double bound = 0;
      // One sign and a number are required; "<=5" is refused because "=5" is no number.
      if (want.size() < 2 || (want[0] != '<' && want[0] != '>') || !parse_number(want.substr(1), bound))
        return "expected <N or >N metres, got " + quote(want);
      const double d = length(a->position() - b->position());
      // Both bounds are strict: a distance of exactly 5 fails "<5" and ">5" alike. Negating the
      // wanted comparison also makes a NaN distance fail.
      if (want[0] == '<' ? !(d < bound) : !(d > bound)) {
        char got[32];
        std::snprintf(got, sizeof got, "%.2f", d);
        return "expected the distance from " + a->path() + " to " + b->path() + " " + want + " m, got " + got + " m";
      }
    } else if (what == "ad" && need(3)) {
      long long n = 0;
      if (!parse_int(args[2], n)) return "expected a count, got " + quote(args[2]);
      int got = ads().calls(args[1]);
      if (got != n) return "expected " + args[2] + " calls of " + args[1] + ", got " + std::to_string(got);
    } else {
      return "expected \"expect scene|key|flag|shown|hidden|text|field|distance|ad ...\" with its arguments, got " +
             quote(what) + " with " + std::to_string(args.size() - 1);
    }
  }
  return {};
}

int ScriptRunner::run_text(std::string_view text, const std::string& file_label) {
  std::vector<ScriptLine> lines;
  std::vector<std::string> errors;
  // Nothing runs unless the whole script parses, so a bad quote near the end cannot leave a
  // half-finished run. Only the first problem is kept in failure_.
  if (!parse_script(text, lines, errors, file_label)) {
    failure_ = errors.front();
    return 1;
  }
  for (auto& line : lines) {
    // Checked before each line, so the message names the step that was about to run.
    if (const int sig = stop_signal()) {
      failure_ = file_label + ":" + std::to_string(line.number) + ": stopped by " + signal_name(sig);
      return 1;
    }
    std::string fail;
    // "expect field" has five words; it is checked here to keep run_line's shape table simple.
    if (line.words[0] == "expect" && line.words.size() == 6 && line.words[1] == "field") {
      std::string why;
      GameObject* o = resolve(line.words[2], why);
      if (!o) {
        fail = "expected an object, got " + why;
      } else if (Component* c = o->get_component(line.words[3]); !c) {
        fail = "expected a " + line.words[3] + " component on " + o->path() + ", got none";
      } else if (const FieldInfo* f = c->type()->field(line.words[4]); !f) {
        fail = "expected a field of " + line.words[3] + ", got " + quote(line.words[4]);
      } else if (std::string got = f->to_text(*c), want = line.words[5];
                 !want.empty() && (want[0] == '<' || want[0] == '>')) {
        // "<N" and ">N" compare a number field, for values such as a speed that only need a bound.
        double bound = 0, value = 0;
        bool ok_bound = false, ok_value = false;
        // Each flag is set only after its own number was read to the end, so a throw leaves it
        // false and the message below names the right side. With "<15" and a field of "12.5", the
        // bound is 15, the value 12.5, and the check holds.
        try {
          size_t used = 0;
          bound = std::stod(want.substr(1), &used);
          // The sign was cut off before parsing, so a complete read is one character shorter than
          // the word.
          ok_bound = used == want.size() - 1;
          value = std::stod(got, &used);
          ok_value = used == got.size();
        } catch (...) {
        }
        if (!ok_bound) fail = "expected a number after " + want.substr(0, 1) + ", got " + quote(want);
        else if (!ok_value) fail = "expected a number in " + line.words[3] + "." + line.words[4] + ", got " + quote(got);
        else if (want[0] == '<' ? !(value < bound) : !(value > bound))
          fail = "expected " + line.words[3] + "." + line.words[4] + " " + want + ", got " + got;
      } else if (got != want) {
        // Without a sign the texts must match exactly, so "1.0" does not match a field that prints
        // as "1".
        fail = "expected " + line.words[3] + "." + line.words[4] + " = " + quote(want) + ", got " + quote(got);
      }
    } else {
      fail = run_line(line);
    }
    // Looked at after every step, because a load may fail during a later step than the one that
    // asked for it. The step's own failure takes precedence.
    if (fail.empty() && engine_.any_load_failed() && !engine_.load_errors().empty())
      fail = "expected the scene to load, got: " + engine_.load_errors().front();
    if (!fail.empty()) {
      failure_ = file_label + ":" + std::to_string(line.number) + ": " + fail;
      return 1;
    }
  }
  return 0;
}

int ScriptRunner::run_file(const std::string& path) {
  std::string text;
  if (read_regular_file(path, text, kMaxScriptFileBytes, false) != 0) {
    failure_ = path + ": cannot read the script: " + describe_read_error(errno, kMaxScriptFileBytes, true);
    return 1;
  }
  // The path doubles as the label, so failures begin with "PATH:LINE:".
  return run_text(text, path);
}

}  // namespace busline
