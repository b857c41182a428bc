// TextLoader: reads and writes the game's line-based text data
// format (the "Globals" and "Shared" files and the save text). Reading fills
// a root EntryDict with DicEntry trees; writing turns named root entries back
// into text, one "Key value" line each, CR LF line ends. No quoting, no
// escapes: a value's kind is decided by its text alone. Bytes are the
// format's characters (UTF-8 passes through unchanged).
// Depends only on DicEntry, GameError and engine/core/Log (the fuzzer builds
// it on its own).
#pragma once

#include "game/core/DicEntry.h"

#include <string>
#include <string_view>
#include <vector>

class TextLoader {
public:
    // Refused: raises "There's no need to create an instance of this class.
    // Use TextLoader.loadText instead."
    TextLoader();

    // Reads the whole text into aVarDic (adding to / replacing what it holds).
    // Raises GameError with the format's message on a read error; what was
    // stored before the error stays stored.
    static void LoadText(std::string_view aTextFileData, EntryDict& aVarDic);

    // The names are the STRING entries of aVarDic's LIST entry "SaveList".
    static std::string SaveText(const EntryDict& aVarDic);
    // One "name value\r\n" line per name of aSaveList that aVarDic holds, in
    // list order; a missing name is logged as an error and skipped.
    static std::string SaveText(const EntryDict& aVarDic,
                                const std::vector<std::string>& aSaveList);

    // The value text of one entry as SaveText writes it (pSaveProp).
    static std::string ValueText(const DicEntry& anEntry);

    // Deepest nesting of dictionaries inside a value the reader accepts.
    static constexpr int kMaxNesting = 256;
};
