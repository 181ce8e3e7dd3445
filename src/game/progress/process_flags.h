#pragma once
// Process-wide flags are static fields of their controllers. This table names
// them ("levelselection.lvl3") so scripts and tests can set and read them.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace busline {

class ProcessFlags {
 public:
  static void add(std::string name, bool* flag);
  /// nullptr when no flag has that name.
  static bool* find(std::string_view name);
  static std::vector<std::string> names();
  /// Clears every flag (a fresh process, for tests).
  static void reset_all();

 private:
  static std::map<std::string, bool*, std::less<>>& table();
};

}  // namespace busline
