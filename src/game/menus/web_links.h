#pragma once
// The web pages the menus open (store pages, developer page, privacy policy).
// Their addresses are configuration: assets/config/web_links.json.
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace busline {

/// Names of the links in the configuration file.
namespace links {
inline constexpr const char* RateUs = "rate_us";            ///< this game's store page
inline constexpr const char* MoreUs = "more_us";            ///< the developer's page in the store
inline constexpr const char* Privacy = "privacy";           ///< the privacy-policy page
inline constexpr const char* Bus = "bus";                   ///< sibling bus game
inline constexpr const char* Parking = "parking";           ///< sibling parking game
inline constexpr const char* GasStation = "gas_station";    ///< sibling gas-station game
inline constexpr const char* ParkingGame = "parking_game";  ///< second sibling parking game
}  // namespace links

/// The links file is a few hundred bytes; anything larger is not read.
inline constexpr std::size_t kMaxWebLinksFileBytes = 64 * 1024;

class WebLinks {
 public:
  /// Reads a links file: {"links": {"rate_us": "https://...", ...}}. A missing or
  /// damaged file is logged here, once, and gives a table that opens nothing.
  static WebLinks from_file(const std::filesystem::path& file);
  /// The shipped table, read on first use (BUSLINE_ASSETS overrides the asset folder).
  static const WebLinks& shipped();
  static std::filesystem::path shipped_path();

  bool loaded() const { return loaded_; }
  /// The address of `name`, or "" when the table has none.
  std::string address(std::string_view name) const;
  /// Opens `name` through the engine's URL opener; false (logged) when unknown or refused.
  bool open(std::string_view name) const;

 private:
  std::map<std::string, std::string, std::less<>> addresses_;
  bool loaded_ = false;
};

/// Opens a link of the shipped table; what a menu button does.
void open_web_link(std::string_view name);

}  // namespace busline
