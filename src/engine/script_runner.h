#pragma once
// Scripted headless runs: one step a line, acting the way a player would and
// checking what the game shows and saves. A failed step stops the run with
// "FILE:LINE: expected ..., got ...".
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace busline {

/// The largest script file read (a script is a few hundred lines).
constexpr std::size_t kMaxScriptFileBytes = 4u * 1024 * 1024;

class Engine;
class GameObject;

/// The most game seconds one step may run: what `--seconds` allows (about 11 days).
constexpr double kMaxScriptSeconds = 1'000'000;
/// A number of seconds as scripts and the command line write it: a plain finite decimal from 0 to
/// kMaxScriptSeconds ("1.5", "2e3"); "inf", "nan", hexadecimal forms and anything larger are refused.
bool parse_script_seconds(std::string_view text, double& out);
/// The failure text for a refused number of seconds.
std::string script_seconds_error(std::string_view text);

/// Splits a script line into words; double quotes group words ("" is the empty text).
/// Returns false with `error` set on an unterminated quote.
bool split_script_line(std::string_view line, std::vector<std::string>& words, std::string& error);

struct ScriptLine {
  int number = 0;
  std::vector<std::string> words;
};

/// Parses a whole script; problems name their line. False when any line is malformed.
bool parse_script(std::string_view text, std::vector<ScriptLine>& lines, std::vector<std::string>& errors,
                  const std::string& file_label);

class ScriptRunner {
 public:
  /// A step added by the game ("drive"): gets the words after the step name, returns "" or a failure text.
  using CustomStep = std::function<std::string(ScriptRunner&, const std::vector<std::string>& args)>;

  explicit ScriptRunner(Engine& engine) : engine_(engine) {}

  /// Looks up a process-wide flag by "CLASS.FIELD" (the game provides the table).
  std::function<bool*(std::string_view)> find_flag;
  void add_step(std::string name, CustomStep step) { custom_[std::move(name)] = std::move(step); }

  /// Runs a script; returns 0 when every step held, 1 otherwise (the message is in `failure()`).
  int run_text(std::string_view text, const std::string& file_label);
  int run_file(const std::string& path);
  const std::string& failure() const { return failure_; }

  /// Resolves an object by path, "@Type.field[i]", "@Type" or "tag:NAME"; nullptr with `why` set if none.
  GameObject* resolve(const std::string& name, std::string& why) const;
  Engine& engine() { return engine_; }

 private:
  /// Runs one line; returns "" on success or the failure text (without the location).
  std::string run_line(const ScriptLine& line);

  Engine& engine_;
  std::map<std::string, CustomStep, std::less<>> custom_;
  std::string failure_;
};

}  // namespace busline
