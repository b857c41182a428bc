// CarPanel: the shop's older car grid. It lays its 24 car buttons out in six
// columns of four with a short pop-in each, and gives every one its first
// skin's picture. CarContainer_Script: a picture holder that shows the car
// picture it is told to.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Sequence.h"
#include "game/ui/UiElements.h"

#include <string>
#include <vector>

class CarPanel : public engine::Behaviour {
    ENGINE_COMPONENT(CarPanel)
public:
    engine::Vec3 _pos{0};
    float _t = 0;
    std::string _sprite;
    int _skinNumber = 1;
    float _columnSpacing = 74;
    float _rowSpacing = -74;
    float _startX = -148;
    float _startY = 110;
    int _cNumber = 0;
    float _interval = 0.03f;
    ui::Element _carButton;
    std::vector<std::string> column1{"Chisai", "ADP", "Paiker", "R53"};
    std::vector<std::string> column2{"Taxi", "Police", "Hummer", "BigTruck"};
    std::vector<std::string> column3{"Eldorado", "ChevyNova", "Rebel", "Camaro"};
    std::vector<std::string> column4{"Vice", "Murcielago", "Panini", "Sunstorm"};
    std::vector<std::string> column5{"BajaBeetle", "Baja4A", "Baja1000", "MonsterTruck"};
    std::vector<std::string> column6{"T1", "IceCreamTruck", "HotRod", "Schoolbus"};
    std::vector<std::vector<std::string>*> pColumnList;

    void awake() override;
    void UpdateCarButtons();

private:
    engine::Sequence pSequence();
    void pSetSkin(const std::string& aCar);
};

class CarContainer_Script : public engine::Behaviour {
    ENGINE_COMPONENT(CarContainer_Script)
public:
    ui::Element target; // the object whose picture this holder sets
    std::string newCar;
    void awake() override;
    void UpdateCar(const std::string& x);
};
