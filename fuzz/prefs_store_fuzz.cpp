// libFuzzer target for the preference store's reader (engine::Prefs).
// Any text may be refused; nothing else may happen: no crash, no sanitizer
// report, no exception out of the store. A store that reads is written back,
// and what it writes must read again to the same values (a number written as
// null once threw every preference away on the next start).
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
    static engine::log::Capture quiet; // keeps stderr free of the store's warnings
    quiet.clear();
    std::string_view text(reinterpret_cast<const char*>(aData), aSize);
    engine::Prefs store;
    store.openInMemory();
    if (!store.readText(text)) {
        return 0;
    }
    const std::string written = store.text();
    engine::Prefs again;
    again.openInMemory();
    if (!again.readText(written) || again.text() != written) {
        std::abort(); // the store wrote what it cannot read back
    }
    return 0;
}
