// Where the photos go: the desktop's pictures folder, read safely.
#include "engine/core/UserDirs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Sets a variable for one scope, or unsets it when given null, and puts the earlier state back at
// the end. The optional keeps "was not set" apart from "was set to an empty string", so either
// comes back as it was.
struct EnvGuard {
    std::string name;
    std::optional<std::string> old;
    EnvGuard(const char* aName, const char* aValue) : name(aName) {
        if (const char* v = std::getenv(aName)) {
            // Copied into a string before the change below, because setenv or unsetenv may
            // invalidate the pointer getenv returned.
            old = v;
        }
        if (aValue) {
            setenv(aName, aValue, 1);
        } else {
            unsetenv(aName);
        }
    }
    ~EnvGuard() {
        if (old) {
            setenv(name.c_str(), old->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
};

} // namespace

TEST(UserDirsTest, ThePicturesFolderFollowsTheDesktopAndTakesNothingElse) {
    const fs::path home = fs::temp_directory_path() / "pileup-userdirs-test";
    // Clears leftovers of a run that stopped before the closing remove_all.
    fs::remove_all(home);
    fs::create_directories(home / ".config");
    EnvGuard h("HOME", home.c_str());
    EnvGuard c("XDG_CONFIG_HOME", nullptr);
    // Unset because this variable wins over the file, as the last block shows; a value from the
    // real desktop would decide every case below.
    EnvGuard p("XDG_PICTURES_DIR", nullptr);
    struct Case {
        std::string line;
        std::string want;
    };
    // A line that is not taken falls back to Pictures under the home. "$HOMEX/a" begins with the
    // letters of $HOME but names another variable, so it must not become a folder under home.
    const Case cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Bilder\"", (home / "Bilder").string()},
        {"XDG_PICTURES_DIR=\"/srv/shots\"", "/srv/shots"},
        {"XDG_PICTURES_DIR=\"$(rm -rf ~)\"", (home / "Pictures").string()},
        {"XDG_PICTURES_DIR=\"$HOMEX/a\"", (home / "Pictures").string()},
        {"XDG_PICTURES_DIR=\"relative/dir\"", (home / "Pictures").string()},
        {"XDG_PICTURES_DIR=\"$HOME/\"", (home / "Pictures").string()}, // the home itself: unset
        {"", (home / "Pictures").string()},
    };
    for (const Case& k : cases) {
        // The unnamed stream truncates the file and closes it at the end of this statement, so the
        // call below reads this case's line alone, fully written.
        std::ofstream(home / ".config" / "user-dirs.dirs") << "# written by the desktop\n"
                                                           << k.line << "\n";
        EXPECT_EQ(engine::userPicturesDirectory(), k.want) << k.line;
    }
    {
        EnvGuard env("XDG_PICTURES_DIR", "/media/photos");
        EXPECT_EQ(engine::userPicturesDirectory(), "/media/photos");
    }
    // Names are the game's own and never overwrite a picture.
    fs::create_directories(home / "shots");
    const std::string first = engine::newPictureName((home / "shots").string(), "pileup");
    EXPECT_EQ(fs::path(first).parent_path(), home / "shots");
    EXPECT_EQ(fs::path(first).filename().string().rfind("pileup-", 0), 0u);
    // Puts a file at the first name, so the next call has to pick another one even within the same
    // instant.
    std::ofstream(first) << "x";
    const std::string second = engine::newPictureName((home / "shots").string(), "pileup");
    EXPECT_NE(first, second);
    fs::remove_all(home);
}
