/*
 * Sets a run configuration to its defaults, copies one into another and renders it as log text.
 * The constructor goes through Reset, so the Data tables must be filled before a configuration is
 * made.
 */
#include "game/core/RunConfiguration.h"

#include "engine/core/Log.h"
#include "game/core/Data.h"
#include "game/core/GameError.h"

RunConfiguration::RunConfiguration() {
    Reset();
}

void RunConfiguration::Reset() {
    gadgets.clear();
    vehicle = "None";
    const std::string* mustangPimp = Data::equippedPimps.find("Mustang");
    // A throw here leaves the gadgets and vehicle already reset, but pimp and coinCost unchanged.
    if (mustangPimp == nullptr) {
        throw GameError("RunConfiguration: EquippedPimps has no entry for Mustang");
    }
    pimp = *mustangPimp;
    coinCost = 0;
}

void RunConfiguration::CopyToRunConfiguration(RunConfiguration& aDestination) const {
    // Without this check, copying onto itself would clear the gadget list before the loop reads
    // it.
    if (&aDestination == this) {
        return;
    }
    aDestination.gadgets.clear();
    for (const std::string& gadget : gadgets) {
        aDestination.gadgets.push_back(gadget);
    }
    aDestination.coinCost = coinCost;
    aDestination.vehicle = vehicle;
    aDestination.pimp = pimp;
}

std::string RunConfiguration::ConsoleText() const {
    std::string text = "----- Configuration log -----\n";
    text += "vehicle: " + vehicle + "\n";
    text += "pimp: " + pimp + "\n";
    text += "list of gadgets: \n";
    for (const std::string& gadget : gadgets) {
        text += "* " + gadget + "\n";
    }
    text += "Coins spent in configuration: " + std::to_string(coinCost) + "\n";
    return text;
}

void RunConfiguration::PrintToConsole() const {
    engine::log::info(ConsoleText());
}
