#pragma once
// The compiled catalogues built into the program (written at build time by
// cmake/embed_translations.cmake from msgfmt's .mo files).
#include <cstddef>

namespace busline {

struct EmbeddedCatalogue {
  const char* code;          ///< "de", "pt_BR"
  const unsigned char* mo;   ///< The .mo file's bytes.
  size_t size;
};

extern const EmbeddedCatalogue kEmbeddedCatalogues[];
extern const size_t kEmbeddedCatalogueCount;

}  // namespace busline
