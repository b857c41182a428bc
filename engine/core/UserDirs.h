// The user's folders as the desktop names them (XDG user directories): the
// pictures folder is $XDG_PICTURES_DIR, else the XDG_PICTURES_DIR line of
// user-dirs.dirs ($XDG_CONFIG_HOME, default ~/.config), else ~/Pictures. Only
// absolute paths and "$HOME/..." are taken; nothing else in the file is
// expanded or run.
#pragma once

#include <string>

namespace engine {

// "" when there is no home folder to start from.
std::string userPicturesDirectory();
// A new file name in aFolder: aStem-YYYYMMDD-HHMMSS.png, with -2, -3 ... when
// that name is taken. Made by the game alone: aStem is the game's own word.
std::string newPictureName(const std::string& aFolder, const std::string& aStem);

} // namespace engine
