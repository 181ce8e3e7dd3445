/*
 * Maps names to flags owned elsewhere; only pointers are stored, so a registered flag must outlive
 * its entry.
 */
#include "game/progress/process_flags.h"

namespace busline {

// Built on first use, so registration during static initialisation works in any order.
std::map<std::string, bool*, std::less<>>& ProcessFlags::table() {
  static std::map<std::string, bool*, std::less<>> t;
  return t;
}

// Adding an existing name replaces its pointer.
void ProcessFlags::add(std::string name, bool* flag) { table()[std::move(name)] = flag; }

bool* ProcessFlags::find(std::string_view name) {
  auto it = table().find(name);
  return it == table().end() ? nullptr : it->second;
}

std::vector<std::string> ProcessFlags::names() {
  std::vector<std::string> out;
  for (auto& [n, _] : table()) out.push_back(n);
  return out;
}

void ProcessFlags::reset_all() {
  for (auto& [_, f] : table()) *f = false;
}

}  // namespace busline
