// Main menu and mode selection on their real scene files, and the web links.
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "engine/log.h"
#include "game/menus/mode_selection.h"
#include "game/menus/web_links.h"
#include "game/progress/saved_keys.h"
#include "test_support.h"

namespace busline::testing {
namespace {

class MainMenuTest : public GameFixture {};

TEST_F(MainMenuTest, TopBannersComeHalfASecondAfterTheStart) {
  load(scenes::MainMenu);
  EXPECT_EQ(ad_service.calls("show_top_left"), 0);
  // The waits stop on both sides of the half second: no banner at 0.45, both at 0.55.
  wait(0.45);
  EXPECT_EQ(ad_service.calls("show_top_left"), 0);
  EXPECT_EQ(ad_service.calls("show_top_right"), 0);
  wait(0.1);
  EXPECT_EQ(ad_service.calls("show_top_left"), 1);
  EXPECT_EQ(ad_service.calls("show_top_right"), 1);
}

TEST_F(MainMenuTest, ExitThenNoStartsTheMenuAfresh) {
  load(scenes::MainMenu);
  // Long enough for the first pair of banners, so the count stands at 1 before the exit panel
  // opens.
  wait(0.6);
  ASSERT_EQ(script("press /Canvas/menupanel/Exit"), "");
  EXPECT_TRUE(shown("/Canvas/exitpanel"));
  EXPECT_FALSE(shown("/Canvas/menupanel"));
  ASSERT_EQ(script("press /Canvas/exitpanel/Box/No\nframes 2\nexpect scene mainmenu"), "");
  EXPECT_TRUE(shown("/Canvas/menupanel"));
  EXPECT_FALSE(shown("/Canvas/exitpanel"));
  // Two frames after No the new half second is still running. The second call at 0.55 shows that
  // the menu really started again and did not merely swap its panels.
  EXPECT_EQ(ad_service.calls("show_top_left"), 1);
  wait(0.55);
  EXPECT_EQ(ad_service.calls("show_top_left"), 2);
  EXPECT_EQ(ad_service.calls("show_top_right"), 2);
}

TEST_F(MainMenuTest, YesQuits) {
  load(scenes::MainMenu);
  ASSERT_EQ(script("press /Canvas/menupanel/Exit\npress /Canvas/exitpanel/Box/Yes"), "");
  // Quitting is only a request noted by the engine, so the test can still read it afterwards.
  EXPECT_TRUE(engine->quit_requested());
}

TEST_F(MainMenuTest, PlayOpensTheGarage) {
  load(scenes::MainMenu);
  ASSERT_EQ(script("press /Canvas/menupanel/Play\nframes 2\nexpect scene carselection"), "");
}

TEST_F(MainMenuTest, LinkButtonsOpenTheirConfiguredPages) {
  struct Case {
    const char* scene;
    const char* button;
    const char* link;
  } cases[] = {{scenes::MainMenu, "/Canvas/menupanel/Rate", links::RateUs},
               {scenes::MainMenu, "/Canvas/menupanel/More", links::MoreUs},
               {scenes::MainMenu, "/Canvas/menupanel/Privacy", links::Privacy},
               {scenes::MainMenu, "/Canvas/menupanel/Bus", links::Bus},
               {scenes::MainMenu, "/Canvas/menupanel/Parking", links::Parking},
               {scenes::MainMenu, "/Canvas/menupanel/GasStation", links::GasStation},
               {scenes::MainMenu, "/Canvas/menupanel/ParkingGame", links::ParkingGame},
               {scenes::ModeSelection, "/Canvas/Panel/GasStation", links::GasStation}};
  std::vector<std::string> seen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    load(c.scene);
    // The opener keeps its list across the cases, so each press is measured against the length
    // before it.
    size_t before = opener.opened().size();
    ASSERT_EQ(script(std::string("press ") + c.button), "");
    ASSERT_EQ(opener.opened().size(), before + 1);
    std::string url = opener.opened().back();
    EXPECT_EQ(url, WebLinks::shipped().address(c.link));
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // the prefix.
    EXPECT_EQ(url.rfind("https://", 0), 0u);
    EXPECT_EQ(engine->scene_name(), c.scene);
    seen.push_back(url);
  }
  // Seven distinct pages; the mode selection's is the main menu's gas-station page.
  std::sort(seen.begin(), seen.end());
  // unique drops only neighbours that are equal, hence the sort. Eight presses give seven pages
  // because the gas-station page is opened from two scenes.
  EXPECT_EQ(std::unique(seen.begin(), seen.end()) - seen.begin(), 7);
}

/// Collects log lines while alive.
class LogCapture {
 public:
  LogCapture() {
    // The previous sink is kept for the destructor to put back. Each text is copied into a string
    // because the view need not outlive the call.
    old_ = set_log_sink([this](LogLevel, std::string_view t) { lines.emplace_back(t); });
  }
  // The installed sink points at this object, so it must be gone before the object is.
  ~LogCapture() { set_log_sink(old_); }
  std::vector<std::string> lines;

 private:
  LogSink old_;
};

TEST_F(MainMenuTest, RefusedOrMissingAddressesOpenNothingAndAreLogged) {
  const auto file = dir.path() / "links.json";
  // The js delimiter is needed because the text itself contains a closing bracket followed by a
  // quote, which would end a plain raw string. The stream is a temporary, so the file is closed
  // before it is read.
  std::ofstream(file) << R"js({"links": {"rate_us": "javascript:alert(1)", "more_us": "https://example.org/a b", "pp": 3}})js";
  LogCapture log;
  WebLinks w = WebLinks::from_file(file);
  // A bad entry does not make the whole file fail: it loads, and each name is judged when it is
  // opened.
  ASSERT_TRUE(w.loaded());
  load(scenes::MainMenu);
  for (const char* name : {links::RateUs, links::MoreUs, links::Bus}) {
    SCOPED_TRACE(name);
    // Counted anew for each name, so every refusal has to log a line of its own.
    size_t lines = log.lines.size();
    EXPECT_FALSE(w.open(name));
    EXPECT_GT(log.lines.size(), lines);
  }
  EXPECT_TRUE(opener.opened().empty());
  EXPECT_EQ(engine->scene_name(), scenes::MainMenu);
  EXPECT_TRUE(shown("/Canvas/menupanel"));
}

TEST_F(MainMenuTest, MissingOrDamagedConfigLogsOnceAndOpensNothing) {
  const auto damaged = dir.path() / "damaged.json";
  // Cut off inside the list, so the file exists but cannot be parsed; the other case has no file
  // at all.
  std::ofstream(damaged) << R"({"links": [)";
  for (const auto& file : {dir.path() / "absent.json", damaged}) {
    SCOPED_TRACE(file.string());
    LogCapture log;
    WebLinks w = WebLinks::from_file(file);
    EXPECT_FALSE(w.loaded());
    EXPECT_EQ(log.lines.size(), 1u);
    load(scenes::MainMenu);
    EXPECT_FALSE(w.open(links::RateUs));
    EXPECT_FALSE(w.open(links::Privacy));
    // Still the single line from reading the file: the two refused opens add nothing when no
    // configuration was loaded.
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(opener.opened().empty());
  }
}

class ModeSelectionTest : public GameFixture {};

TEST_F(ModeSelectionTest, EachModeButtonSetsOnlyItsFlagAndOpensItsPanel) {
  // Mode k sits at index k - 1, as in the loops below.
  bool* flags[] = {&ModeSelection::mode1_chosen, &ModeSelection::mode2_chosen, &ModeSelection::mode3_chosen, &ModeSelection::mode4_chosen};
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE("mode " + std::to_string(k));
    // The flags are static and survive a load, so the mode of the pass before would still be set.
    ProcessFlags::reset_all();
    load(scenes::ModeSelection);
    ASSERT_EQ(script("press /Canvas/Panel/Mode" + std::to_string(k)), "");
    // The flag is set inside the press, before the level selection starts.
    for (int j = 1; j <= 4; ++j) EXPECT_EQ(*flags[j - 1], j == k) << "m" << j;
    ASSERT_EQ(script("frames 2\nexpect scene levelselection"), "");
    for (int j = 1; j <= 4; ++j) EXPECT_EQ(shown("/Canvas/panel" + std::to_string(j)), j == k) << "panel" << j;
  }
}

TEST_F(ModeSelectionTest, BackOpensTheGarage) {
  load(scenes::ModeSelection);
  ASSERT_EQ(script("press /Canvas/Panel/Back\nframes 2\nexpect scene carselection"), "");
}

TEST_F(ModeSelectionTest, ReturnAfterTheLastLevelOfAModeWithdrawsTheStaleRequest) {
  // As the result screen's next button leaves things after level 10.
  ModeSelection::mode1_chosen = true;
  // Level 11 is the first of mode 2, so this request would send the level selection straight back
  // here. Choosing a mode has to withdraw both the request and the old mode flag.
  store->set_int(keys::Level, 11);
  store->set_int(keys::NextLevel, 1);
  load(scenes::ModeSelection);
  ASSERT_EQ(script("press /Canvas/Panel/Mode2\nframes 2\nexpect scene levelselection"), "");
  EXPECT_FALSE(ModeSelection::mode1_chosen);
  EXPECT_TRUE(ModeSelection::mode2_chosen);
  EXPECT_EQ(store->get_int(keys::NextLevel), 0);
  EXPECT_TRUE(shown("/Canvas/panel2"));
  // Outlasts the 4 seconds of an automatic start and shows that the withdrawn request does
  // nothing.
  wait(4.1);
  EXPECT_EQ(engine->scene_name(), scenes::LevelSelection);
}

TEST_F(ModeSelectionTest, APendingRequestForAnyOtherLevelIsLeftAlone) {
  ModeSelection::mode3_chosen = true;
  // Level 25 lies in the middle of mode 3, so the request can still be carried out and neither it
  // nor the mode 3 flag may be touched.
  store->set_int(keys::Level, 25);
  store->set_int(keys::NextLevel, 1);
  load(scenes::ModeSelection);
  ASSERT_EQ(script("press /Canvas/Panel/Mode1"), "");
  EXPECT_TRUE(ModeSelection::mode3_chosen);
  // Both flags are now set, in which case the level selection shows the panel of the higher mode,
  // 3.
  EXPECT_TRUE(ModeSelection::mode1_chosen);
  EXPECT_EQ(store->get_int(keys::NextLevel), 1);
}

}  // namespace
}  // namespace busline::testing
