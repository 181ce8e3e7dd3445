// The catalogues: which language the system asks for, looking texts up by their English, and the
// language setting kept across runs.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/i18n.h"
#include "engine/settings.h"
#include "test_support.h"

namespace busline {
namespace {

/// Sets the locale variables for one case and puts the old values back afterwards.
class LocaleEnv {
 public:
  explicit LocaleEnv(const std::map<std::string, std::string>& values) {
    for (const char* name : kNames) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
      auto it = values.find(name);
      if (it == values.end()) {
        ::unsetenv(name);
      } else {
        ::setenv(name, it->second.c_str(), 1);
      }
    }
  }
  ~LocaleEnv() {
    for (auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::map<std::string, std::optional<std::string>> saved_;
};

class Catalogue : public ::testing::Test {
 protected:
  void TearDown() override { set_language("en"); }
};

TEST_F(Catalogue, ShipsEnglishAndFiveTranslations) {
  std::vector<std::string> codes;
  for (const Language& l : languages()) codes.push_back(l.code);
  EXPECT_EQ(codes, (std::vector<std::string>{"en", "de", "es", "pt_BR", "ru", "tr"}));
  EXPECT_EQ(languages()[0].native_name, "English");
  for (const Language& l : languages()) EXPECT_NE(l.native_name, l.code) << l.code << " has no X-Native-Name";
  // What the settings file can name covers every shipped language.
  const auto& saved = saved_language_codes();
  for (const Language& l : languages())
    EXPECT_NE(std::find(saved.begin(), saved.end(), l.code), saved.end()) << l.code << " cannot be saved";
}

TEST_F(Catalogue, LocaleNamesMatchAShippedLanguage) {
  const std::pair<const char*, const char*> cases[] = {
      {"de_DE.UTF-8", "de"}, {"de", "de"},       {"es_MX.utf8", "es"}, {"pt_BR.UTF-8", "pt_BR"}, {"pt-BR", "pt_BR"},
      {"pt_PT", "pt_BR"},    {"pt", "pt_BR"},    {"ru_RU@latin", "ru"}, {"tr_TR.UTF-8", "tr"},  {"TR", "tr"},
      {"en_GB.UTF-8", "en"}, {"fr_FR.UTF-8", ""}, {"", ""},             {"C", ""},               {"..", ""},
  };
  for (auto [locale, code] : cases) EXPECT_EQ(match_language(locale), code) << locale;
}

TEST_F(Catalogue, SystemLanguageFollowsTheLocaleVariables) {
  struct Case {
    std::map<std::string, std::string> env;
    const char* expected;
  };
  const Case cases[] = {
      {{}, "en"},
      {{{"LANG", "de_DE.UTF-8"}}, "de"},
      {{{"LANG", "fr_FR.UTF-8"}}, "en"},
      {{{"LC_MESSAGES", "tr_TR.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, "tr"},
      {{{"LC_ALL", "es_ES.UTF-8"}, {"LC_MESSAGES", "tr_TR.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, "es"},
      // LANGUAGE is a list of preferences: the first shipped one wins over the locale.
      {{{"LANGUAGE", "fr:pt_BR:de"}, {"LANG", "de_DE.UTF-8"}}, "pt_BR"},
      {{{"LANGUAGE", "fr"}, {"LANG", "ru_RU.UTF-8"}}, "ru"},
      {{{"LANGUAGE", "ru"}}, "ru"},
      // The C locale is English, whatever LANGUAGE says (gettext's rule).
      {{{"LANGUAGE", "de"}, {"LC_ALL", "C"}}, "en"},
      {{{"LANG", "C.UTF-8"}}, "en"},
      {{{"LANG", "POSIX"}}, "en"},
  };
  for (const Case& c : cases) {
    LocaleEnv env(c.env);
    std::string what;
    for (auto& [k, v] : c.env) what += k + "=" + v + " ";
    EXPECT_EQ(system_language(), c.expected) << what;
  }
}

TEST_F(Catalogue, TextsAreLookedUpByTheirEnglish) {
  EXPECT_EQ(language(), "en");
  EXPECT_EQ(tr("BACK"), "BACK");
  EXPECT_EQ(tr("LET THE POLICE CHASE TEXI"), "LET THE POLICE CHASE TEXI");

  const int before = language_revision();
  ASSERT_TRUE(set_language("de_DE.UTF-8"));
  EXPECT_EQ(language(), "de");
  EXPECT_GT(language_revision(), before);
  struct Case {
    const char* code;
    const char* english;
    const char* shown;
  };
  const Case cases[] = {
      {"de", "BACK", "ZURÜCK"},
      {"de", "LEVEL 7", "LEVEL 7"},
      {"es", "LEVEL 7", "NIVEL 7"},
      {"es", "Levels 11-20", "Niveles 11-20"},
      {"es", "LEVEL 23: PARK THE BUS IN THE MARKED BAY", "NIVEL 23: APARCA EL AUTOBÚS EN LA PLAZA MARCADA"},
      // The misspelt English texts read correctly in translation.
      {"pt_BR", "LET THE POLICE CHASE TEXI", "DEIXE A POLÍCIA PERSEGUIR O TÁXI"},
      {"tr", "SETTINGS", "AYARLAR"},
      {"ru", "PLAY", "ИГРАТЬ"},
      // A text no catalogue has (a number, a name) shows as it is.
      {"ru", "1280 × 720", "1280 × 720"},
      {"de", "no such text", "no such text"},
      {"de", "", ""},
  };
  for (const Case& c : cases) {
    set_language(c.code);
    EXPECT_EQ(tr(c.english), c.shown) << c.code << ": " << c.english;
  }
  set_language("de");
  EXPECT_EQ(trf("{what} +{points} points", {{"what", tr("Route completed.")}, {"points", "250"}}),
            "Strecke geschafft. +250 Punkte");
  set_language("en");
  EXPECT_EQ(trf("{what} +{points} points", {{"what", tr("Route completed.")}, {"points", "250"}}),
            "Route completed. +250 points");
}

TEST_F(Catalogue, UnknownLanguageGivesEnglish) {
  set_language("de");
  EXPECT_FALSE(set_language("fr_FR.UTF-8"));
  EXPECT_EQ(language(), "en");
  EXPECT_EQ(tr("BACK"), "BACK");
}

TEST_F(Catalogue, TranslationsKeepTheirPlaceholders) {
  // The "{name}" placeholders of a text: a brace, a name (a letter or _, then letters, digits
  // and _), a closing brace.
  auto names = [](const std::string& s) {
    auto name_char = [](char c, bool first) {
      return c == '_' || std::isalpha(static_cast<unsigned char>(c)) || (!first && std::isdigit(static_cast<unsigned char>(c)));
    };
    std::set<std::string> out;
    for (size_t at = 0; at < s.size(); ++at) {
      if (s[at] != '{') continue;
      size_t end = at + 1;
      while (end < s.size() && name_char(s[end], end == at + 1)) ++end;
      if (end > at + 1 && end < s.size() && s[end] == '}') {
        out.insert(s.substr(at, end - at + 1));
        at = end;
      }
    }
    return out;
  };
  EXPECT_EQ(names("{what} +{points_2}: {9x} { a} {{b} {c"), (std::set<std::string>{"{what}", "{points_2}", "{b}"}));
  for (const Language& l : languages()) {
    if (l.code == "en") continue;
    const std::vector<std::string> keys = catalogue_keys(l.code);
    EXPECT_GT(keys.size(), 200u) << l.code;
    for (const std::string& key : keys) EXPECT_EQ(names(translation_in(l.code, key)), names(key)) << l.code << ": " << key;
  }
}

TEST_F(Catalogue, LanguageSettingIsKeptAcrossRuns) {
  testing::TempDir dir;
  const auto file = dir.path() / "settings.txt";
  {
    SettingsStore store(file);
    EXPECT_EQ(store.get().language, "");  // the system's, until the player picks one
    Settings s = store.get();
    s.language = "pt_BR";
    ASSERT_TRUE(store.set(s));
  }
  {
    SettingsStore store(file);
    EXPECT_EQ(store.get().language, "pt_BR");
    Settings s = store.get();
    s.language = "xx";  // not a language the game knows: back to the system's
    store.set(s);
    EXPECT_EQ(store.get().language, "");
  }
}

}  // namespace
}  // namespace busline
