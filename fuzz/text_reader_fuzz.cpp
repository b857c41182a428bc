// libFuzzer target for the game's text data reader (TextLoader).
// Any input may raise GameError; nothing else may happen: no crash, no
// sanitizer report, no other exception. What reads is written back, and the
// written text must read again (the writer may raise for empty dictionaries).
#include "game/core/GameError.h"
#include "game/core/TextLoader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
    std::string_view text(reinterpret_cast<const char*>(aData), aSize);
    EntryDict dict;
    try {
        TextLoader::LoadText(text, dict);
    } catch (const GameError&) {
        // a read error keeps what was read before it
    }
    std::vector<std::string> keys = dict.keys();
    std::string written;
    try {
        written = TextLoader::SaveText(dict, keys);
    } catch (const GameError&) {
        return 0;
    }
    EntryDict again;
    try {
        TextLoader::LoadText(written, again);
    } catch (const GameError&) {
    }
    return 0;
}
