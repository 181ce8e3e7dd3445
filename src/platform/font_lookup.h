#pragma once
// Finds the UI fonts: DejaVu Sans (regular and bold) where Debian puts it, a copy shipped in the
// game's data folder (fonts/), or whatever sans face fontconfig offers on other systems.
#include <initializer_list>
#include <string>

namespace busline {

/// Path of the regular (bold: the bold) UI font; the Debian path when nothing better is found,
/// so the reader's error names the expected file.
std::string ui_font_path(bool bold);

/// The lookup without fontconfig, over explicit candidates: the first readable file of
/// `candidates`, else empty.
std::string first_readable(const std::initializer_list<std::string>& candidates);

}  // namespace busline
