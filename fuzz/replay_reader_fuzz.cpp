// libFuzzer target for the replay file reader (engine::ReplayFile). Any bytes
// may be refused; nothing else may happen: no crash, no sanitizer report, no
// exception. The bytes are tried as they are and, so that the fuzzer gets past
// the check sum, once more with a check sum that fits them. A file that reads
// is written again, and what is written must read back to the same recording.
#include "engine/core/ReplayFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void pTry(std::string_view aBytes) {
    std::string why;
    std::optional<engine::ReplayFile> file = engine::ReplayFile::decode(aBytes, &why);
    if (!file) {
        if (why.empty()) {
            std::abort(); // refused without a reason
        }
        return;
    }
    const std::string written = file->encode();
    std::optional<engine::ReplayFile> again = engine::ReplayFile::decode(written, &why);
    if (!again || !(*again == *file)) {
        std::abort(); // the writer wrote what the reader does not read back
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
    std::string bytes(reinterpret_cast<const char*>(aData), aSize);
    pTry(bytes);
    const uint32_t sum = engine::ReplayFile::checksum(bytes);
    for (int i = 0; i < 4; ++i) {
        bytes += static_cast<char>(sum >> (8 * i));
    }
    pTry(bytes);
    return 0;
}
