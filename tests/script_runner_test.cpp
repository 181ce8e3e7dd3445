// The scripted-run language: steps, naming forms and failure messages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/script_runner.h"
#include "engine/ui.h"
#include "test_support.h"

using namespace busline;

namespace {

// The table covers plain words, quoted texts with spaces, an empty quoted text that still counts
// as a word, runs of blanks and tabs, and escaped quotes inside a text.
TEST(ScriptLine, SplitsWordsAndQuotedTexts) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  };
  Case cases[] = {
      {"expect text /A \"HELLO WORLD\"", {"expect", "text", "/A", "HELLO WORLD"}},
      {"expect text /A \"\"", {"expect", "text", "/A", ""}},
      {"set key \"Bus 1IsUnlock\" 1", {"set", "key", "Bus 1IsUnlock", "1"}},
      {"  wait\t2.5  ", {"wait", "2.5"}},
      {R"(expect text /A "say \"hi\"")", {"expect", "text", "/A", "say \"hi\""}},
  };
  for (auto& c : cases) {
    std::vector<std::string> words;
    std::string error;
    EXPECT_TRUE(split_script_line(c.line, words, error)) << c.line;
    EXPECT_EQ(words, c.words) << c.line;
  }
  std::vector<std::string> words;
  std::string error;
  // A quote that is never closed makes the split return false instead of yielding a shortened
  // word. The wording a script author sees for it is held by the failure table below.
  EXPECT_FALSE(split_script_line("expect text /A \"open", words, error));
}

// The fixture supplies the loaded game and script(), which returns an empty text when the steps
// pass and otherwise the message of the failing step.
class ScriptRunnerTest : public busline::testing::GameFixture {};

TEST_F(ScriptRunnerTest, StartUpReachesTheMainMenuAfterFourSeconds) {
  load(scenes::Startup);
  // The two waits add up to 3.9 + 0.2 = 4.1 seconds, so the checks fall on either side of the
  // four-second change of scene.
  EXPECT_EQ(script("wait 3.9\nexpect scene startup\nexpect hidden /Canvas/Adsvrtsmnt_Panel\n"
                   "expect shown /Canvas/Loadin_Panel\nwait 0.2\nexpect scene mainmenu\n"),
            "");
}

TEST_F(ScriptRunnerTest, FailuresNameTheLine) {
  load(scenes::Startup);
  struct Case {
    const char* script;
    const char* failure;
  };
  Case cases[] = {
      {"# a comment\n\nexpect scene carselection\n", "inline:3: expected scene \"carselection\", got \"startup\""},
      {"fly away\n", "inline:1: expected a known step, got \"fly\""},
      {"wait soon\n", "inline:1: expected seconds, got \"soon\""},
      {"expect key Points 5\n", "inline:1: expected key \"Points\" = 5, got 0"},
      {"expect shown /Nope\n", "inline:1: expected an object, got no object \"/Nope\""},
      {"expect hidden /Canvas/Adsvrtsmnt_Panel\n", "inline:1: expected /Canvas/Adsvrtsmnt_Panel hidden, got shown"},
      {"press /Canvas\n", "inline:1: expected a button at \"/Canvas\", got an object without one"},
      {"set flag nobody.here true\n", "inline:1: expected a flag name, got \"nobody.here\""},
      {"expect text /Canvas/Loadin_Panel/Label \"Loading\"\n",
       "inline:1: expected text \"Loading\", got \"Loading...\""},
      {"expect field @SplashAds SplashAds Loadin_Panel /X\n",
       "inline:1: expected SplashAds.Loadin_Panel = \"/X\", got \"/Canvas/Loadin_Panel\""},
      {"expect ad show_top_left 1\n", "inline:1: expected 1 calls of show_top_left, got 0"},
      {"expect distance /Canvas /Nope <3\n", "inline:1: expected an object, got no object \"/Nope\""},
      {"expect distance /Canvas /Canvas/Loadin_Panel 3\n", "inline:1: expected <N or >N metres, got \"3\""},
      {"expect distance /Canvas /Canvas/Loadin_Panel >1\n",
       "inline:1: expected the distance from /Canvas to /Canvas/Loadin_Panel >1 m, got 0.00 m"},
      {"load nowhere\n", "inline:1: expected a scene name, got \"nowhere\""},
      {"expect text /A \"open\n", "inline:1: unterminated quoted text"},
  };
  // The messages are compared in full. No case changes the scene successfully, so the one load
  // above serves the whole table.
  for (auto& c : cases) EXPECT_EQ(script(c.script), c.failure) << c.script;
}

TEST_F(ScriptRunnerTest, SecondsAreFiniteDecimalsInRangeAsOnTheCommandLine) {
  load(scenes::Startup);
  // The shared start of the message for infinities, NaN, hexadecimal and values outside 0 to
  // 1000000. "drive 0" has its own message, because a drive needs more than zero seconds while
  // "wait 0" is accepted in the last case.
  const std::string range = "expected seconds from 0 to 1000000 as a plain decimal, got ";
  struct Case {
    const char* script;
    std::string failure;
  } cases[] = {
      {"wait inf\n", "inline:1: " + range + "\"inf\""},
      {"wait nan\n", "inline:1: " + range + "\"nan\""},
      {"wait 0x10\n", "inline:1: " + range + "\"0x10\""},
      {"wait 1e300\n", "inline:1: " + range + "\"1e300\""},
      {"wait 1000001\n", "inline:1: " + range + "\"1000001\""},
      {"wait -1\n", "inline:1: " + range + "\"-1\""},
      {"frames 1\nhold up inf\n", "inline:2: " + range + "\"inf\""},
      {"hold space 1e9\n", "inline:1: " + range + "\"1e9\""},
      {"drive inf\n", "inline:1: " + range + "\"inf\""},
      {"\ndrive nan\n", "inline:2: " + range + "\"nan\""},
      {"drive 1e300\n", "inline:1: " + range + "\"1e300\""},
      {"drive 0x10\n", "inline:1: " + range + "\"0x10\""},
      {"drive 0\n", "inline:1: expected seconds above 0, got \"0\""},
      {"wait 0.25\nwait 1e-1\nwait 0\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(script(c.script), c.failure) << c.script;
}

TEST_F(ScriptRunnerTest, NamingFormsAndKeysAndFlags) {
  load(scenes::Startup);
  // "@SplashAds" names the object that carries the component, and "@SplashAds.Loadin_Panel" the
  // object its field refers to. The closing flush matters, since the key is read back from the
  // file next.
  EXPECT_EQ(script("expect shown @SplashAds.Adsvrtsmnt_Panel\nexpect hidden @SplashAds.Loadin_Panel\n"
                   "expect shown @SplashAds\n"
                   "set key \"Bus 1IsUnlock\" 7\nexpect key \"Bus 1IsUnlock\" 7\n"
                   "set flag levelselection.lvl3 true\nexpect flag levelselection.lvl3 true\n"
                   "flush\n"),
            "");
  // A second store on the same file sees what was written to disk, not what the running game holds
  // in memory.
  PrefsStore again(dir.path() / "prefs.txt");
  EXPECT_EQ(again.get_int("Bus 1IsUnlock"), 7);
}

TEST_F(ScriptRunnerTest, PressRefusesHiddenAndNonInteractableButtons) {
  // Both buttons have the same working target and handler, so the refusals below can come only
  // from their state: one object is inactive, the other is shown but not interactable.
  load_json("buttons", R"({"objects": [
    {"name": "Ctl", "components": [{"type": "SplashAds"}]},
    {"name": "UI", "components": [{"type": "Canvas"}], "children": [
      {"name": "Hidden", "active": false, "components": [{"type": "UiRect"}, {"type": "Button", "target": "/Ctl", "component": "SplashAds", "handler": "Loading"}]},
      {"name": "Off", "components": [{"type": "UiRect"}, {"type": "Button", "interactable": false, "target": "/Ctl", "component": "SplashAds", "handler": "Loading"}]}
    ]}
  ]})");
  EXPECT_EQ(script("press /UI/Hidden\n"), "inline:1: expected a shown button \"/UI/Hidden\", got hidden");
  EXPECT_EQ(script("press /UI/Off\n"), "inline:1: expected an interactable button \"/UI/Off\", got not interactable");
}

// This runs the built program through the shell, so it covers argument handling, the exit code and
// the error stream, which the in-process tests above do not reach.
TEST(ScriptBinary, ExitCodesAndMessages) {
  busline::testing::TempDir dir;
  auto write = [&](const char* name, const char* text) {
    // The unnamed stream closes here, so the script is complete before its path is handed to the
    // program.
    std::ofstream(dir.path() / name) << text;
    return (dir.path() / name).string();
  };
  std::string ok = write("ok.txt", "wait 4.1\nexpect scene mainmenu\n");
  std::string bad = write("bad.txt", "wait 4.1\nexpect scene carselection\n");
  // The text ends with "--script " so that each run can append its own script path. The data
  // folder lies in the temporary folder and is shared by both runs.
  std::string base = std::string(BUSLINE_BINARY) + " --headless --data-dir " + (dir.path() / "data").string() + " --script ";
  EXPECT_EQ(std::system((base + ok).c_str()), 0);
  std::string out = (dir.path() / "out.txt").string();
  // The error stream goes to a file because std::system hands back only a status.
  int rc = std::system((base + bad + " 2>" + out).c_str());
  // On POSIX std::system returns a wait status rather than the exit code itself, and WEXITSTATUS
  // takes the code out of it.
  EXPECT_EQ(WEXITSTATUS(rc), 1);
  std::ifstream in(out);
  std::string line;
  std::getline(in, line);
  // A script from a file is labelled with its path as given on the command line, where script()
  // uses "inline".
  EXPECT_EQ(line, bad + ":2: expected scene \"carselection\", got \"mainmenu\"");
}

}  // namespace
