// Opens a web address in the system's browser (SDL, no shell involved).
// Only http:// and https:// addresses without spaces or control characters
// are opened; anything else is refused and logged. Headless runs open
// nothing and only log what they would open.
#pragma once

#include <string>

namespace engine {

// True when the address may be opened (the check openUrl makes).
bool isOpenableUrl(const std::string& url);
// True when the platform was asked to open it.
bool openUrl(const std::string& url);

} // namespace engine
