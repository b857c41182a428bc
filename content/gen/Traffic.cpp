// Traffic types: Prefabs/Traffic/Traffic_<type>. The root is the body (one
// renderer, the shared traffic material, no collider: the traffic behaviour
// fits a box over body and wheels). Children: four "Wheel" hubs, the "Glass"
// cabin and a "Shadow" blob (both dropped on a wreck), and loose panels that
// fly off when the car breaks up.
#include "Build.h"
#include "Cars.h"
#include "Content.h"
#include "Output.h"
#include "Textures.h"

#include <string>

namespace gen {
namespace {

using B = MeshBuilder::BoxCells;

// One traffic prefab while it is being put together. The constructor makes the root node and the
// shared material, so parts, wheels and shadow can hang from them in any order, and save() comes
// last because it writes the document as it then stands. Positions are in metres in the car's own
// space: y = 0 is the road, +z the front and -x the left side.
struct TrafficCar {
    std::string type;
    Document doc;
    int root;
    int mat;
    Palette pal;

    TrafficCar(const std::string& t, int index) : type(t), pal(Palette::traffic(index)) {
        root = doc.addNode("Traffic_" + type);
        mat = texturedMaterial(doc, "Traffic_Material", "Textures/Traffic_Texture", "Lit",
                               "_MainTex");
    }
    // Adds a child node with its own mesh, so that it can come loose from the body. `draw` works
    // in the same car space as `pivot`, not relative to it, which is why callers repeat the
    // pivot's coordinates in their boxes. A negative `parent` stands for the root, since a default
    // argument can't name a member.
    int part(const std::string& name, vec3 pivot, const std::function<void(MeshBuilder&)>& draw,
             int parent = -1) {
        int n = addPart(doc, name, parent < 0 ? root : parent, pivot);
        MeshBuilder b = partBuilder(pivot, mat);
        draw(b);
        doc.setMesh(n, b.build(name));
        return n;
    }
    void wheels(float x, float zf, float zb, float r, float w) {
        // Names and hubs are matched by index, so both arrays must keep the same order: front
        // before back, left before right.
        const char* names[4] = {"Wheel_LF", "Wheel_RF", "Wheel_LB", "Wheel_RB"};
        // The hub height equals the radius, so the tyres just touch the road: a sedan's 0.33 m
        // wheels have their hubs at y = 0.33.
        vec3 hubs[4] = {{-x, r, zf}, {x, r, zf}, {-x, r, zb}, {x, r, zb}};
        for (int i = 0; i < 4; ++i) {
            addWheel(doc, names[i], root, hubs[i], r, w, pal, mat, 10);
        }
    }
    void shadow(float width, float length) {
        // The shadow needs a material of its own, because it is blended and unlit while the body's
        // material is lit.
        GltfMaterial m;
        m.name = "TrafficShadow_Material";
        m.texture = doc.addTexture("Textures/PickUps/Shadow_Texture",
                                   texturePng("Textures/PickUps/Shadow_Texture"));
        m.alphaMode = "BLEND";
        m.extras = {{"shader", "Unlit"},
                    {"blend", "Alpha"},
                    {"textures", {{"_MainTex", "Textures/PickUps/Shadow_Texture"}}}};
        int sm = doc.addMaterial(m);
        int n = addPart(doc, "Shadow", root, vec3(0, 0.03f, 0));
        MeshBuilder b = partBuilder(vec3(0, 0.03f, 0), sm);
        // These are half sizes, so the blob reaches past the body on every side: a sedan of 1.8 by
        // 4.5 m gets one of 2.34 by 5.22 m. It lies 3 cm above the road so that the two surfaces
        // don't flicker.
        float hw = width * 0.65f, hl = length * 0.58f;
        b.quad(vec3(-hw, 0.03f, hl), vec3(hw, 0.03f, hl), vec3(hw, 0.03f, -hl),
               vec3(-hw, 0.03f, -hl), UvRect{});
        doc.setMesh(n, b.build("Shadow"));
    }
    void save(Output& out) { saveTemplate(out, "Prefabs/Traffic/Traffic_" + type, doc); }
};

Namer trafficNamer(const std::string& type) {
    // `type` is captured by copy because the returned function outlives this call's reference.
    return [type](Role r) -> std::string {
        switch (r) {
        case Role::Hood:
            return type + "Hood";
        case Role::Trunk:
            return type + "Trunk";
        case Role::BumperFront:
            return type + "BumperFront";
        case Role::BumperBack:
            return type + "BumperBack";
        case Role::DoorLeft:
            return type + "DoorLeft";
        case Role::DoorRight:
            return type + "DoorRight";
        case Role::MirrorLeft:
            return "";
        case Role::MirrorRight:
            return "";
        case Role::Spoiler:
            return type + "Spoiler";
        case Role::Glass:
            // The cabin's name has no type in front, so it is the same for every car and matches
            // the "Glass" part of boxVehicle.
            return "Glass";
        }
        return "";
    };
}

// The base shape for all the cars built by car(). The others copy it and change some fields, so an
// edit here also reaches every type that doesn't override that field. Fields not set here, such as
// wheelWidth, keep CarShape's defaults.
CarShape sedanShape() {
    CarShape s;
    s.length = 4.5f;
    s.width = 1.8f;
    s.roofY = 1.45f;
    s.cabinBack = -1.15f;
    s.cabinFront = 0.65f;
    s.screenRun = 0.5f;
    s.rearRun = 0.4f;
    s.wheelRadius = 0.33f;
    s.axleFront = 1.4f;
    s.axleBack = -1.35f;
    s.wheelX = 0.78f;
    s.mirrors = false;
    return s;
}

// Builds and writes one car. `extra` adds the parts peculiar to a type and gets the shape so that
// it can place them by the roof height; it has to run before save() to be in the file. Without it
// the std::function is empty, and calling that would throw, hence the test.
void car(Output& out, const std::string& type, int index, CarShape s,
         const std::function<void(TrafficCar&, const CarShape&)>& extra = nullptr) {
    TrafficCar t(type, index);
    buildCar(t.doc, t.root, s, t.pal, t.mat, trafficNamer(type));
    t.wheels(s.wheelX, s.axleFront, s.axleBack, s.wheelRadius, s.wheelWidth);
    if (extra) {
        extra(t, s);
    }
    t.shadow(s.width, s.length);
    t.save(out);
}

// Box bodies: a cab in front and a load box behind (truck, van, bus).
struct BoxShape {
    // Filled by position in generateTraffic, so a field moved or inserted here silently shifts the
    // numbers of every vehicle. cabHeight, boxHeight and bodyBottom are heights above the road,
    // not sizes: the van's box, from 0.4 to 2.5, is 2.1 m tall.
    float length, width, cabLength, cabHeight, boxHeight, bodyBottom, wheelR, axleF, axleB, wheelX;
    bool separateBox; // a trailer-like box with a gap behind the cab
};

// Cab, load box and lamps go into the root's mesh and stay with the body; glass, bumpers and back
// door are separate parts.
void boxVehicle(Output& out, const std::string& type, int index, const BoxShape& s,
                const std::function<void(TrafficCar&)>& extra = nullptr) {
    TrafficCar t(type, index);
    auto& pal = t.pal;
    float hw = s.width * 0.5f, zf = s.length * 0.5f, zb = -s.length * 0.5f;
    float cabBack = zf - s.cabLength;
    MeshBuilder body = partBuilder(vec3(0), t.mat);
    // Cab lower part and the load box.
    body.box(vec3(0, (s.bodyBottom + 1.1f) * 0.5f + 0.1f, zf - s.cabLength * 0.5f),
             vec3(s.width, 1.1f - s.bodyBottom + 0.2f, s.cabLength),
             B{pal(kPaint), pal(kTrim), pal(kGrille), pal(kPaint), pal(kPaint), pal(kPaint)});
    // On the big truck the cab ends at z = 4.5 - 2.0 = 2.5 and the box starts at 2.35, leaving a
    // 15 cm gap.
    float boxFront = s.separateBox ? cabBack - 0.15f : cabBack;
    body.box(
        vec3(0, (s.bodyBottom + s.boxHeight) * 0.5f, (boxFront + zb) * 0.5f),
        vec3(s.width + 0.04f, s.boxHeight - s.bodyBottom, boxFront - zb),
        B{pal(kPaintDark), pal(kTrim), pal(kPaintDark), pal(kStripe), pal(kDecal), pal(kDecal)});
    if (s.separateBox) {
        // The coupling is 0.5 m long, so it bridges the 15 cm gap and sinks into the cab and the
        // box at either end.
        body.box(vec3(0, s.bodyBottom + 0.1f, (boxFront + cabBack) * 0.5f), vec3(0.8f, 0.25f, 0.5f),
                 pal(kTrim));
    }
    for (float side : {-1.0f, 1.0f}) {
        // Lamps are thin boxes sunk 1 cm into the body and standing 3 cm out, so that their faces
        // don't coincide with it.
        body.box(vec3(side * (hw - 0.3f), 0.75f, zf + 0.01f), vec3(0.32f, 0.2f, 0.04f),
                 pal(kHeadlight));
        body.box(vec3(side * (hw - 0.2f), s.bodyBottom + 0.35f, zb - 0.01f),
                 vec3(0.25f, 0.25f, 0.04f), pal(kTaillight));
    }
    t.doc.setMesh(t.root, body.build("Traffic_" + type));
    t.part("Glass", vec3(0, (1.1f + s.cabHeight) * 0.5f, zf - s.cabLength * 0.5f),
           [&](MeshBuilder& b) {
               // The top is 0.4 m shorter than the base and shifted back by 0.2, so the rear stays
               // upright at the cab's back while the windscreen leans.
               b.taperedBox(vec3(0, (1.3f + s.cabHeight) * 0.5f, zf - s.cabLength * 0.5f - 0.05f),
                            vec3(s.width - 0.06f, s.cabHeight - 1.3f, s.cabLength - 0.1f),
                            vec2(s.width - 0.1f, s.cabLength - 0.5f), vec2(0, -0.2f),
                            B{pal(kPaint), pal(kTrim), pal(kWindow), pal(kPaint), pal(kWindow),
                              pal(kWindow)});
           });
    t.part(type + "BumperFront", vec3(0, s.bodyBottom + 0.1f, zf + 0.08f), [&](MeshBuilder& b) {
        // Each bumper is 0.14 m deep and starts flush with the body's end, so the vehicle is 0.28
        // m longer overall than `length`.
        b.box(vec3(0, s.bodyBottom + 0.1f, zf + 0.07f), vec3(s.width, 0.2f, 0.14f), pal(kChrome));
    });
    t.part(type + "BumperBack", vec3(0, s.bodyBottom + 0.05f, zb - 0.08f), [&](MeshBuilder& b) {
        b.box(vec3(0, s.bodyBottom + 0.05f, zb - 0.07f), vec3(s.width, 0.18f, 0.14f), pal(kTrim));
    });
    t.part(type + "BackDoor", vec3(0, (s.bodyBottom + s.boxHeight) * 0.5f, zb - 0.03f),
           [&](MeshBuilder& b) {
               b.box(vec3(0, (s.bodyBottom + s.boxHeight) * 0.5f, zb - 0.03f),
                     vec3(s.width - 0.2f, s.boxHeight - s.bodyBottom - 0.2f, 0.05f), pal(kPaint));
           });
    t.wheels(s.wheelX, s.axleF, s.axleB, s.wheelR, 0.35f);
    if (extra) {
        extra(t);
    }
    t.shadow(s.width, s.length);
    t.save(out);
}

} // namespace

void generateTraffic(Output& out) {
    const auto& names = trafficTypeNames();
    // A type's place in the name list picks its palette. An unknown name falls back to 0 and so
    // silently takes the first type's palette. The list is only searched, not looped over to build
    // vehicles, so a new type also needs its own call below.
    auto index = [&](const std::string& n) {
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == n) {
                return static_cast<int>(i);
            }
        }
        return 0;
    };
    car(out, "Taxi", index("Taxi"), sedanShape(), [](TrafficCar& t, const CarShape& s) {
        // The height follows the roof: the sign spans roofY + 0.01 to roofY + 0.23, just clear of
        // it. Its z is fixed and doesn't follow the cabin.
        t.part("TaxiSign", vec3(0, s.roofY + 0.12f, -0.3f), [&](MeshBuilder& b) {
            b.box(vec3(0, s.roofY + 0.12f, -0.3f), vec3(0.7f, 0.22f, 0.25f),
                  B{t.pal(kPaint), t.pal(kTrim), t.pal(kDecal), t.pal(kDecal), t.pal(kPaint),
                    t.pal(kPaint)});
        });
    });
    car(out, "Police", index("Police"), sedanShape(), [](TrafficCar& t, const CarShape& s) {
        // Both lamps are one part and so come off together.
        t.part("PoliceLights", vec3(0, s.roofY + 0.08f, -0.3f), [&](MeshBuilder& b) {
            b.box(vec3(-0.3f, s.roofY + 0.08f, -0.3f), vec3(0.5f, 0.14f, 0.25f), t.pal(kLightRed));
            b.box(vec3(0.3f, s.roofY + 0.08f, -0.3f), vec3(0.5f, 0.14f, 0.25f), t.pal(kLightBlue));
        });
    });
    CarShape sedan = sedanShape();
    car(out, "Sedan", index("Sedan"), sedan);
    CarShape hatch = sedanShape();
    hatch.length = 3.9f;
    // With the tail at -1.95, the cabin now ends 0.4 m short of it, against 1.1 m on the sedan.
    hatch.cabinBack = -1.55f;
    hatch.rearRun = 0.15f;
    hatch.axleFront = 1.2f;
    hatch.axleBack = -1.25f;
    hatch.spoiler = true;
    car(out, "Hatchback", index("Hatchback"), hatch);
    CarShape compact = sedanShape();
    compact.length = 3.4f;
    compact.width = 1.6f;
    compact.roofY = 1.5f;
    compact.cabinBack = -1.3f;
    compact.cabinFront = 0.55f;
    compact.rearRun = 0.1f;
    compact.screenRun = 0.4f;
    compact.axleFront = 1.05f;
    compact.axleBack = -1.05f;
    compact.wheelX = 0.68f;
    compact.wheelRadius = 0.3f;
    car(out, "Compact", index("Compact"), compact);
    CarShape pickup = sedanShape();
    pickup.length = 5.0f;
    pickup.width = 1.95f;
    pickup.bodyBottom = 0.45f;
    pickup.beltY = 1.05f;
    pickup.roofY = 1.75f;
    // The cabin ends just behind the middle, which leaves 2.2 m to the tail at -2.5 for the bed.
    pickup.cabinBack = -0.3f;
    pickup.cabinFront = 1.0f;
    pickup.screenRun = 0.35f;
    pickup.rearRun = 0.05f;
    pickup.bed = true;
    pickup.wheelRadius = 0.42f;
    pickup.axleFront = 1.6f;
    pickup.axleBack = -1.6f;
    pickup.wheelX = 0.85f;
    car(out, "Pickup", index("Pickup"), pickup);

    boxVehicle(out, "Van", index("Van"),
               {5.0f, 2.0f, 1.6f, 2.1f, 2.5f, 0.4f, 0.36f, 1.7f, -1.7f, 0.85f, false});
    boxVehicle(out, "IceCreamTruck", index("IceCreamTruck"),
               {5.4f, 2.1f, 1.6f, 2.1f, 2.6f, 0.4f, 0.38f, 1.8f, -1.8f, 0.9f, false},
               [](TrafficCar& t) {
                   // A giant cone on the roof.
                   t.part("IceCreamCone", vec3(0, 2.6f, -1.0f), [&](MeshBuilder& b) {
                       // The cone is 0.9 m tall around y = 3.05, so its foot is at 2.6, the height
                       // of the box's roof and of the part's pivot.
                       b.cylinder(vec3(0, 3.05f, -1.0f), 1, 0.08f, 0.9f, 8, t.pal(kAmber),
                                  t.pal(kAmber), 0.35f);
                       b.sphere(vec3(0, 3.6f, -1.0f), vec3(0.42f), 4, 8, t.pal(kPaint));
                   });
               });
    boxVehicle(
        out, "BigTruck", index("BigTruck"),
        {9.0f, 2.4f, 2.0f, 2.6f, 3.4f, 0.6f, 0.5f, 3.2f, -2.9f, 1.0f, true}, [](TrafficCar& t) {
            t.part("BigTruckStack", vec3(-0.9f, 2.2f, 2.3f), [&](MeshBuilder& b) {
                b.cylinder(vec3(-0.9f, 2.6f, 2.3f), 1, 0.1f, 1.4f, 8, t.pal(kChrome), t.pal(kTrim));
            });
        });
    boxVehicle(out, "CityBus", index("CityBus"),
               {10.0f, 2.5f, 1.2f, 2.8f, 3.0f, 0.45f, 0.5f, 3.4f, -3.0f, 1.05f, false},
               [](TrafficCar& t) {
                   // Side windows along the whole bus.
                   t.part("CityBusSideGlass", vec3(0, 2.2f, -0.6f), [&](MeshBuilder& b) {
                       // A single box through the whole body: at 2.56 m it is 2 cm wider than the
                       // load box (2.5 + 0.04), so the windows show 1 cm proud on each side. A
                       // change to the bus's width must be carried over here.
                       b.box(vec3(0, 2.2f, -0.6f), vec3(2.56f, 0.7f, 7.6f),
                             B{t.pal(kPaintDark), t.pal(kTrim), t.pal(kWindow), t.pal(kWindow),
                               t.pal(kWindow), t.pal(kWindow)});
                   });
               });
}

} // namespace gen
