/*
 * Mixes the surface values of two touching colliders and reads materials from JSON. Both combined
 * functions hand their pair of values and modes to combine(), which settles on one mode for the
 * two sides. Loading goes from the registered loader, which reads the file, to fromJson(), which
 * starts from the default values and overwrites the keys it finds. Bad input at each stage ends in
 * a std::runtime_error, so a half-read material is never returned.
 */
#include "engine/physics/PhysicsMaterial.h"

#include "engine/core/Field.h"
#include "engine/core/Resources.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace engine {

float PhysicsMaterial::combine(float a, CombineMode modeA, float b, CombineMode modeB) {
    // The enum's numeric order is the priority, so reordering it changes behaviour. Average 0.6
    // against Maximum 0.9 picks Maximum and gives 0.9; Minimum against Multiply multiplies.
    switch (std::max(modeA, modeB)) {
    case CombineMode::Maximum:
        return std::max(a, b);
    case CombineMode::Multiply:
        return a * b;
    case CombineMode::Minimum:
        return std::min(a, b);
    case CombineMode::Average:
        break;
    }
    return (a + b) * 0.5f;
}

float PhysicsMaterial::combinedFriction(const PhysicsMaterial& a, const PhysicsMaterial& b) {
    // Only the dynamic values enter; staticFriction has no part in the result.
    return combine(a.dynamicFriction, a.frictionCombine, b.dynamicFriction, b.frictionCombine);
}

float PhysicsMaterial::combinedBounciness(const PhysicsMaterial& a, const PhysicsMaterial& b) {
    return combine(a.bounciness, a.bounceCombine, b.bounciness, b.bounceCombine);
}

const PhysicsMaterial& PhysicsMaterial::defaults() {
    // Built on the first call and kept until the program ends, so the reference may be held.
    static const PhysicsMaterial material{"Default"};
    return material;
}

namespace {

CombineMode combineModeOf(const FieldValue& v, const std::string& name) {
    if (v.isNumber()) {
        // The cast drops the fraction, so 2.7 reads as 2, Multiply. A number outside 0 to 3 falls
        // through to the throw below.
        int i = static_cast<int>(v.asNumber());
        if (i >= 0 && i <= 3) {
            return static_cast<CombineMode>(i);
        }
    } else if (v.isString()) {
        const std::string& s = v.asString();
        // Names must match exactly, including case.
        if (s == "Average") {
            return CombineMode::Average;
        }
        if (s == "Minimum") {
            return CombineMode::Minimum;
        }
        if (s == "Multiply") {
            return CombineMode::Multiply;
        }
        if (s == "Maximum") {
            return CombineMode::Maximum;
        }
    }
    throw std::runtime_error("physics material " + name +
                             ": a combine mode is Average, Minimum, Multiply or Maximum");
}

float numberOf(const FieldValue& v, const std::string& key, const std::string& name) {
    if (!v.isNumber()) {
        throw std::runtime_error("physics material " + name + ": " + key + " is not a number");
    }
    return static_cast<float>(v.asNumber());
}

} // namespace

std::shared_ptr<PhysicsMaterial> PhysicsMaterial::fromJson(const std::string& text,
                                                           const std::string& name) {
    FieldValue root;
    try {
        // Parser errors are rethrown with the material's name in front, so the message tells which
        // one failed.
        root = FieldValue::parseJson(text);
    } catch (const std::exception& e) {
        throw std::runtime_error("physics material " + name + ": " + e.what());
    }
    if (!root.isMap()) {
        throw std::runtime_error("physics material " + name + ": expected an object");
    }
    auto m = std::make_shared<PhysicsMaterial>();
    m->name = name;
    for (const auto& [key, value] : root.asMap()) {
        if (key == "dynamicFriction") {
            m->dynamicFriction = numberOf(value, key, name);
        } else if (key == "staticFriction") {
            m->staticFriction = numberOf(value, key, name);
        } else if (key == "bounciness") {
            m->bounciness = numberOf(value, key, name);
        } else if (key == "frictionCombine") {
            m->frictionCombine = combineModeOf(value, name);
        } else if (key == "bounceCombine") {
            m->bounceCombine = combineModeOf(value, name);
        } else if (key != "name") {
            // A misspelt key is an error instead of a setting silently left at its default. A
            // "name" key is accepted but ignored, since the name comes from the argument.
            throw std::runtime_error("physics material " + name + ": unknown key " + key);
        }
    }
    return m;
}

void registerPhysicsMaterialLoader(Resources& resources) {
    resources.registerLoader<PhysicsMaterial>(
        {".physmat.json"}, [](const std::string& file, const std::string& name) {
            // Binary mode hands the parser the file's bytes without newline translation.
            std::ifstream in(file, std::ios::binary);
            if (!in) {
                throw std::runtime_error("cannot read physics material " + file);
            }
            std::ostringstream text;
            text << in.rdbuf();
            return PhysicsMaterial::fromJson(text.str(), name);
        });
}

} // namespace engine
