#pragma once
// The player's language. English is the source language: every text is written in English in the
// scenes and the code, and that English text is the key its translation is looked up by, so scene
// files keep their texts as they are. Catalogues are the gettext PO files in po/, compiled with
// msgfmt and built into the program; a text without a translation shows in English.
//
// For code: show a text through tr("Text") (or trf("{count} points", {{"count", n}}) when it has
// parts filled in); a text kept in a table and looked up later is marked TR_MARK("Text"). Those
// three spellings are what tools/i18n_extract.py collects into po/busline.pot.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// Marks a literal for extraction without looking it up (tables that tr() reads later).
#define TR_MARK(text) text

namespace busline {

struct Language {
  std::string code;         ///< "en", "de", "pt_BR"
  std::string native_name;  ///< "English", "Deutsch", "Português (Brasil)"
};

/// English first, then every shipped catalogue in the order of their codes.
const std::vector<Language>& languages();

/// The shipped language `locale` names ("de_DE.UTF-8", "pt-BR", "de", "ru_RU@x"), matched with
/// its region first, then without it; "" when none matches (English is "en").
std::string match_language(std::string_view locale);

/// The language the system asks for: the first of LANGUAGE (a colon list of preferences),
/// LC_ALL, LC_MESSAGES and LANG that names a shipped language; "en" when none does ("C" and
/// "POSIX" are English).
std::string system_language();

/// Shows every text in `code` from now on (a code of languages(), or anything match_language
/// reads). An unknown code gives English and false.
bool set_language(std::string_view code);
/// The code of the language in effect ("en" unless set_language chose another).
const std::string& language();
/// Increments whenever the language changes, so a screen that composes texts knows to redo them.
int language_revision();

/// `english` in the language in effect; the English text itself when the catalogue has none.
/// A text with numbers in it ("LEVEL 7") is also looked up with each run of digits as {n}
/// ("LEVEL {n}"), the numbers put back in order.
std::string tr(std::string_view english);
/// tr(english) with each {name} replaced by its value.
std::string trf(std::string_view english, std::initializer_list<std::pair<std::string_view, std::string>> values);

/// Every code point the shipped catalogues' translations use, sorted, each once (the glyph atlas
/// bakes them).
std::vector<uint32_t> catalogue_code_points();

/// The translation of `english` in `code`'s catalogue, "" when it has none (for checks).
std::string translation_in(std::string_view code, std::string_view english);
/// Every English text of `code`'s catalogue (for checks).
std::vector<std::string> catalogue_keys(std::string_view code);

}  // namespace busline
