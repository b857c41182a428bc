/*
 * Vets a web address by its text alone, then hands it to SDL to open; openUrl runs the check
 * itself, so callers need not.
 */
#include "engine/ui/UrlOpener.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

#include <SDL.h>

namespace engine {

bool isOpenableUrl(const std::string& url) {
    const bool scheme = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
    if (!scheme || url.size() > 2048) {
        return false;
    }
    const size_t host = url.find("://") + 3;
    if (host >= url.size() || url[host] == '/' || url[host] == ':') {
        return false;
    }
    for (unsigned char c : url) {
        // The unsigned type matters: as negative chars, UTF-8 bytes would fall under 0x20 and be
        // refused.
        if (c <= 0x20 || c == 0x7f || c == '"' || c == '\'' || c == '`' || c == '\\') {
            return false;
        }
    }
    return true;
}

bool openUrl(const std::string& url) {
    if (!isOpenableUrl(url)) {
        log::warning("Not opening the link \"" + url + "\": only http(s) addresses are opened");
        return false;
    }
    if (!Runtime::exists() || Runtime::current().headless) {
        log::info("Link (not opened in a headless run): " + url);
        return true;
    }
#if SDL_VERSION_ATLEAST(2, 0, 14)
    if (SDL_OpenURL(url.c_str()) != 0) {
        log::warning(std::string("The browser could not be opened: ") + SDL_GetError());
        return false;
    }
    return true;
#else
    log::warning("This platform cannot open links");
    return false;
#endif
}

} // namespace engine
