// RunConfiguration: what the player takes into one run: the
// vehicle, its paint job ("pimp"), the gadgets and the coins spent on them.
// Data holds three: prevRunConfig, currRunConfig, nextRunConfig. Not the shop.
#pragma once

#include <string>
#include <vector>

class RunConfiguration {
public:
    // Creates the gadget list, then Reset() (reads Data::equippedPimps["Mustang"]).
    RunConfiguration();

    std::string vehicle;              // vehicle name; "None" = the one last chosen in the shop
    std::string pimp;                 // paint-job name
    std::vector<std::string> gadgets; // gadget names, in the order added (kept, never replaced)
    int coinCost = 0;                 // coins spent on this configuration

    // gadgets emptied; vehicle "None"; pimp = Data::equippedPimps["Mustang"]
    // (GameError when there is none); coinCost 0.
    void Reset();
    // Fills aDestination's gadget list anew and copies coinCost, vehicle, pimp.
    void CopyToRunConfiguration(RunConfiguration& aDestination) const;
    // One information line: the configuration log.
    void PrintToConsole() const;
    // The text PrintToConsole writes.
    std::string ConsoleText() const;
};
