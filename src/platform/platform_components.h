#pragma once
// The platform's own scene components (cameras, on-screen controls, test-drive helpers) live in
// a static library; calling this once keeps their registrations in the program.
namespace busline {

void link_platform_components();

}  // namespace busline
