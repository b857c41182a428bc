/*
 * Orders score entries by item text alone, so equal names with different scores tie.
 */
#include "game/progression/ScoreEntry.h"

#include <utility>

ScoreEntry::ScoreEntry(std::string anItem, std::int32_t aScore)
    : item(std::move(anItem)), score(aScore) {}

int ScoreEntry::CompareTo(const ScoreEntry& anOther) const {
    return item.compare(anOther.item);
}
