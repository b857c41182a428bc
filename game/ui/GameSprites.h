// GameSprites: one shared table from names to pictures (interface sprite
// names): rewards by their reward strings, buildings and score extras by
// their score names, and the player pictures "PlayerIcon0".. The component
// fills it when created.
#pragma once

#include "engine/core/Component.h"

#include <map>
#include <string>
#include <vector>

class GameSprites : public engine::Behaviour {
    ENGINE_COMPONENT(GameSprites)
public:
    inline static std::map<std::string, std::string> unlockSprites;

    // One picture per fixed key (field names as the keys); the scene may change them.
    std::map<std::string, std::string> pictures;
    std::vector<std::string> playerIcons;

    GameSprites();
    void awake() override { addSptites(); }
    // Empties the table, then adds every fixed key in order, then the player icons.
    void addSptites();
    // The picture under that name; GameError for a name not in the table.
    static std::string getUnlockSprite(const std::string& spriteName);
    static bool Has(const std::string& spriteName) { return unlockSprites.count(spriteName) != 0; }
    // The fixed keys, in the order they are added.
    static const std::vector<std::string>& FixedKeys();
};
