// The seven player vehicles and the overlays of the paint jobs and dashes.
// Each template's root is the body (mesh, box collider, layer "Car"); the four
// wheels stand with their hubs at the wheel radius above the pivot, so the
// pivot is the ground under the car. Loose parts are numbered
// <Model>Debris01...; none of them sits in a suspension ray's path (the rays
// run down through the wheel hubs).
#include "Build.h"
#include "Cars.h"
#include "Content.h"
#include "Output.h"
#include "Textures.h"

#include <cstdio>
#include <string>

namespace gen {
namespace {

using B = MeshBuilder::BoxCells;

// Pads to two digits so part names keep one width: 7 gives "07" and 12 gives "12". A number of
// three digits is not cut, 100 stays "100".
std::string num2(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

// Collects one vehicle in a single document. The constructor makes the root and both materials,
// the helpers hang nodes under that root or one of its parts, and save() writes the result, so it
// comes after everything else. Coordinates are in vehicle space throughout: x to the right, y up
// from the ground, z towards the nose.
struct Vehicle {
    std::string model;
    Document doc;
    // Node and material indices within doc; -1 stands for "not made yet" until the constructor
    // body fills them in.
    int root = -1;
    int bodyMat = -1;
    int wheelMat = -1;
    Palette pal = Palette::skin();

    // The argument is moved into the member first, so the body reads model and not m, which no
    // longer holds the name by then. Both materials point at the same skin picture; only their
    // names and shaders differ.
    explicit Vehicle(std::string m) : model(std::move(m)) {
        root = doc.addNode(model + "_Prefab");
        std::string skin = "Textures/" + model + "Skin1_Texture";
        // The body material takes skin, damage and reflections; the engine's body shader.
        bodyMat = texturedMaterial(doc, model + "Body_Material", skin, "Body", "_BaseMap");
        // Wheels keep a material of their own (their names hold "Wheel_").
        wheelMat = texturedMaterial(doc, model + "Wheel_Material", skin, "Lit", "_BaseMap");
        doc.setLayer(root, "Car");
    }
    // For the model "Tank", number 5 gives "TankDebris05".
    std::string debris(int n) const { return model + "Debris" + num2(n); }

    // Takes two opposite corners and turns them into centre and size. The bus passes (-1.25, 0.45,
    // -4.7) and (1.25, 2.95, 4.7), which gives centre (0, 1.7, 0) and size (2.5, 2.5, 9.4). lo has
    // to be the smaller corner on each axis, or the size comes out negative.
    void collider(vec3 lo, vec3 hi) {
        doc.addComponent(root, "BoxCollider",
                         {{"center", vec3Json((lo + hi) * 0.5f)}, {"size", vec3Json(hi - lo)}});
    }
    // Wheels in the order the car reads them; hub height is the radius.
    void wheels(float x, float zFront, float zBack, float r, float w, int segments = 12) {
        // The names and the hubs below are paired by index, so reorder both together: left is -x,
        // front is the larger z.
        const char* names[4] = {"Wheel_LF", "Wheel_RF", "Wheel_LB", "Wheel_RB"};
        // With the hub at height r the tyre's lowest point lies at y = 0, which is what keeps the
        // pivot on the ground.
        vec3 hubs[4] = {{-x, r, zFront}, {x, r, zFront}, {-x, r, zBack}, {x, r, zBack}};
        for (int i = 0; i < 4; ++i) {
            int n = addWheel(doc, model + names[i], root, hubs[i], r, w, pal, wheelMat, segments);
            doc.setLayer(n, "CarPart");
        }
    }
    // Adds a node without a mesh; it only marks a point, such as where smoke or exhaust comes out.
    void dummy(const std::string& suffix, vec3 p) { addPart(doc, model + suffix, root, p); }
    // Numbers the points from 1 in list order, without padding: the first one of the Mustang is
    // "MustangExhaust1_Dummy".
    void exhausts(const std::vector<vec3>& points) {
        for (size_t i = 0; i < points.size(); ++i) {
            dummy("Exhaust" + std::to_string(i + 1) + "_Dummy", points[i]);
        }
    }
    // A negative index means the vehicle got no glass node, and then nothing is changed.
    void glassLayer(int glass) {
        if (glass >= 0) {
            doc.setLayer(glass, "CarPart");
        }
    }
    // A separate part with its own builder.
    int part(const std::string& name, int parent, vec3 pivot,
             const std::function<void(MeshBuilder&)>& draw, int mat = -1) {
        // The same pivot goes to the node and to the builder; if the two differed, the mesh would
        // sit away from where it was drawn. draw runs before this method returns and is not kept,
        // so callers may capture loop variables by reference.
        int n = addPart(doc, name, parent, pivot);
        MeshBuilder b = partBuilder(pivot, mat < 0 ? bodyMat : mat);
        draw(b);
        doc.setMesh(n, b.build(name));
        return n;
    }
    // A child of the root whose node rests at `rest` (world axes); the mesh is drawn
    // in place in vehicle space and turned back by the rest rotation.
    int posedPart(const std::string& name, vec3 pivot, quat rest,
                  const std::function<void(MeshBuilder&)>& draw) {
        // The node is added straight under the root with its rotation, so pivot is read in the
        // root's space.
        int n = doc.addNode(name, root, pivot, rest);
        MeshBuilder b = partBuilder(pivot, bodyMat);
        draw(b);
        MeshData mesh = b.build(name);
        // The node turns its mesh by rest, and rest * (inverse(rest) * p) = p, so at rest the part
        // looks just as it was drawn. Without this step the mesh would be turned twice over: once
        // as drawn and again by the node.
        const quat back = glm::inverse(rest);
        for (Primitive& p : mesh.primitives) {
            for (Vertex& vx : p.vertices) {
                vx.position = back * vx.position;
                // The change is a pure rotation, so normals take the same turn as positions and
                // keep their length.
                vx.normal = back * vx.normal;
            }
        }
        doc.setMesh(n, mesh);
        return n;
    }
    // Call once, as the last step: each call adds another CarCubeMap component, and parts added
    // afterwards would not be in the saved template.
    void save(Output& out) {
        // The body reflects the street round it (the body shader's cube map).
        doc.addComponent(root, "CarCubeMap");
        saveTemplate(out, model + "_Prefab", doc);
    }
};

// Gives buildCar the name for each body role, with a fixed debris number per role. Numbers 1 to 9
// are taken here, so a car built this way starts its own extra parts at 10. The returned function
// holds a reference to v, so the Vehicle has to outlive it.
Namer debrisNamer(const Vehicle& v) {
    return [&v](Role r) -> std::string {
        switch (r) {
        case Role::Hood:
            return v.debris(1);
        case Role::Trunk:
            return v.debris(2);
        case Role::BumperFront:
            return v.debris(3);
        case Role::BumperBack:
            return v.debris(4);
        case Role::DoorLeft:
            return v.debris(5);
        case Role::DoorRight:
            return v.debris(6);
        case Role::MirrorLeft:
            return v.debris(7);
        case Role::MirrorRight:
            return v.debris(8);
        case Role::Spoiler:
            return v.debris(9);
        case Role::Glass:
            return v.model + "Glass";
        }
        // Reached only for a role that has no case above; a new role needs its own case to get a
        // name.
        return "";
    };
}

// Builds a whole road car from its shape, so a new car of this kind needs only new numbers. The
// collider, wheels, smoke point and pipes are all derived from s and follow when it changes.
void muscleCar(Output& out, const std::string& model, const CarShape& s) {
    Vehicle v(model);
    CarResult r = buildCar(v.doc, v.root, s, v.pal, v.bodyMat, debrisNamer(v));
    v.glassLayer(r.glass);
    // The box spans the body from its underside to the roof and leaves out the lower part of the
    // wheels. For the Mustang it is 1.9 wide, 1.02 high (0.3 to 1.32) and 4.6 long.
    v.collider(vec3(-s.width * 0.5f, s.bodyBottom, -s.length * 0.5f),
               vec3(s.width * 0.5f, s.roofY, s.length * 0.5f));
    v.wheels(s.wheelX, s.axleFront, s.axleBack, s.wheelRadius, s.wheelWidth);
    // Above the bonnet, 0.1 over the belt line and 0.6 behind the nose: (0, 0.95, 1.7) for the
    // Mustang.
    v.dummy("Smoke_Dummy", vec3(0, s.beltY + 0.1f, s.length * 0.5f - 0.6f));
    float zb = -s.length * 0.5f;
    // Twin pipes under the rear bumper.
    v.part(model + "Pipes", v.root, vec3(0, s.bodyBottom, zb), [&](MeshBuilder& b) {
        // Each pipe is 0.25 long and centred 0.05 behind the body, so it starts inside the body
        // and ends 0.175 behind it.
        for (float x : {-0.45f, 0.45f}) {
            b.cylinder(vec3(x, s.bodyBottom + 0.05f, zb - 0.05f), 2, 0.05f, 0.25f, 8,
                       v.pal(kChrome), v.pal(kTrim));
        }
    });
    // The points share x and y with the pipes and lie 0.025 beyond their open ends: at z = -2.5
    // for the Mustang, whose pipes end at -2.475. Move both together.
    v.exhausts(
        {{-0.45f, s.bodyBottom + 0.05f, zb - 0.2f}, {0.45f, s.bodyBottom + 0.05f, zb - 0.2f}});
    v.save(out);
}

// Draws the bus by hand instead of through buildCar, so its debris numbers follow their own order:
// 1 is the arm on the left side, 2 and 3 are the bumpers, and so on up to 10.
void schoolbus(Output& out) {
    Vehicle v("Schoolbus");
    // Half width, front end, back end and wheel radius; most of the positions below are offsets
    // from these.
    const float hw = 1.25f, zf = 4.6f, zb = -4.6f, r = 0.55f;
    MeshBuilder body = partBuilder(vec3(0), v.bodyMat);
    auto& pal = v.pal;
    // Box body, decal along the sides, black rub rails.
    body.box(vec3(0, 1.7f, -0.4f), vec3(2 * hw, 2.5f, 8.4f),
             B{pal(kPaint), pal(kTrim), pal(kPaint), pal(kPaintDark), pal(kDecal), pal(kDecal)});
    // The bonnet runs from z = 3.4 to 4.6 and the main box ends at 3.8, so the two overlap by 0.4
    // and leave no gap.
    body.box(vec3(0, 1.2f, zf - 0.6f), vec3(2 * hw - 0.3f, 1.5f, 1.2f),
             B{pal(kPaint), pal(kTrim), pal(kGrille), pal(kPaint), pal(kPaint), pal(kPaint)});
    for (float side : {-1.0f, 1.0f}) {
        // Centred 0.01 in front of the nose and 0.04 thick, the lamp stands 0.03 proud. A face
        // level with the body would flicker against it.
        body.box(vec3(side * (hw - 0.4f), 1.05f, zf + 0.01f), vec3(0.35f, 0.25f, 0.04f),
                 pal(kHeadlight));
        body.box(vec3(side * (hw - 0.3f), 1.2f, zb - 0.01f), vec3(0.3f, 0.3f, 0.04f),
                 pal(kTaillight));
        // Dark plates behind the wheels, at the same z values as the axles passed to wheels()
        // below; change both places together. Each is 1.265 long against a wheel diameter of 1.1,
        // so it shows as an arch.
        for (float az : {2.9f, -2.7f}) {
            body.box(vec3(side * (hw + 0.01f), r + 0.05f, az), vec3(0.02f, r * 1.2f, r * 2.3f),
                     pal(kTrim));
        }
    }
    // The body mesh is handed over here; whatever is drawn after this goes into nodes of its own.
    v.doc.setMesh(v.root, body.build("Schoolbus_Prefab"));
    // The glass band: windscreen and the row of side windows.
    int glass = v.part("SchoolbusGlass", v.root, vec3(0, 2.2f, -0.4f), [&](MeshBuilder& b) {
        // The band is 0.04 wider than the body, so the side windows lie 0.02 outside the panels
        // and do not share a plane with them.
        b.box(vec3(0, 2.2f, -0.35f), vec3(2 * hw + 0.04f, 0.7f, 8.2f),
              B{pal(kPaint), pal(kTrim), pal(kWindow), pal(kWindow), pal(kWindow), pal(kWindow)});
    });
    v.glassLayer(glass);
    // An arm on the left flank with a red plate at its end. The arm spans x = -1.35 to -1.25 and
    // so touches the body side; the plate begins at -1.325 and overlaps the arm.
    v.part(v.debris(1), v.root, vec3(-hw - 0.1f, 1.6f, 2.6f), [&](MeshBuilder& b) {
        b.box(vec3(-hw - 0.25f, 1.6f, 2.6f), vec3(0.35f, 0.35f, 0.04f), pal(kLightRed));
        b.box(vec3(-hw - 0.05f, 1.6f, 2.6f), vec3(0.1f, 0.06f, 0.06f), pal(kTrim));
    });
    v.part(v.debris(2), v.root, vec3(0, 0.55f, zf + 0.1f), [&](MeshBuilder& b) {
        b.box(vec3(0, 0.55f, zf + 0.08f), vec3(2 * hw, 0.22f, 0.16f), pal(kTrim));
    });
    v.part(v.debris(3), v.root, vec3(0, 0.6f, zb - 0.1f), [&](MeshBuilder& b) {
        b.box(vec3(0, 0.6f, zb - 0.08f), vec3(2 * hw, 0.22f, 0.16f), pal(kTrim));
    });
    // Four lamps on the front edge of the roof, amber on the left and red on the right. They reach
    // down to 2.93 while the roof is at 2.95, so they are sunk in slightly. The next part repeats
    // the row at the back.
    v.part(v.debris(4), v.root, vec3(0, 3.0f, 3.7f), [&](MeshBuilder& b) {
        for (float x : {-0.7f, -0.35f, 0.35f, 0.7f}) {
            b.box(vec3(x, 3.0f, 3.75f), vec3(0.22f, 0.14f, 0.12f),
                  x < 0 ? pal(kAmber) : pal(kLightRed));
        }
    });
    v.part(v.debris(5), v.root, vec3(0, 3.0f, -4.55f), [&](MeshBuilder& b) {
        for (float x : {-0.7f, -0.35f, 0.35f, 0.7f}) {
            b.box(vec3(x, 3.0f, -4.55f), vec3(0.22f, 0.14f, 0.12f),
                  x < 0 ? pal(kAmber) : pal(kLightRed));
        }
    });
    // The bonnet's top is at 1.95 and this strip spans 1.94 to 2.0, so it rests on the bonnet and
    // hides no gap beneath it.
    v.part(v.debris(6), v.root, vec3(0, 1.97f, zf - 0.6f), [&](MeshBuilder& b) {
        b.box(vec3(0, 1.97f, zf - 0.6f), vec3(2 * hw - 0.4f, 0.06f, 1.1f), pal(kStripe));
    });
    v.part(v.debris(7), v.root, vec3(hw + 0.02f, 1.5f, 2.2f), [&](MeshBuilder& b) {
        b.box(vec3(hw + 0.02f, 1.5f, 2.2f), vec3(0.04f, 1.6f, 0.9f),
              B{pal(kTrim), pal(kTrim), pal(kTrim), pal(kTrim), pal(kWindow), pal(kWindow)});
    });
    // Mirrors: the left one becomes debris 8, the right one 9. The bracket is offset by -side, so
    // it points inwards on both sides.
    for (int i = 0; i < 2; ++i) {
        float side = i == 0 ? -1.0f : 1.0f;
        vec3 c(side * (hw + 0.2f), 2.1f, zf - 0.2f);
        v.part(v.debris(8 + i), v.root, c, [&](MeshBuilder& b) {
            b.box(c, vec3(0.12f, 0.4f, 0.2f), pal(kTrim));
            b.box(c + vec3(-side * 0.15f, 0, 0), vec3(0.25f, 0.04f, 0.04f), pal(kChrome));
        });
    }
    // A roof hatch from 2.95 to 3.03, its underside level with the top of the body box.
    v.part(v.debris(10), v.root, vec3(0, 2.97f, -1.5f), [&](MeshBuilder& b) {
        b.box(vec3(0, 2.99f, -1.5f), vec3(0.8f, 0.08f, 0.8f), pal(kPaintDark));
    });
    v.collider(vec3(-hw, 0.45f, zb - 0.1f), vec3(hw, 2.95f, zf + 0.1f));
    // A track of 1.05 with a width of 0.4 brings the outer faces of the wheels to 1.25, level with
    // the body sides.
    v.wheels(1.05f, 2.9f, -2.7f, r, 0.4f);
    v.dummy("Smoke_Dummy", vec3(0, 2.0f, zf - 0.6f));
    v.exhausts({{-0.9f, 0.45f, zb - 0.15f}});
    v.save(out);
}

// Uses buildCar for a body raised to 1.35 over wheels of radius 0.95, then adds what shows beneath
// and above it. Debris 1 to 9 belong to the roles in debrisNamer, which is why the roll bar is
// number 10.
void monsterTruck(Output& out) {
    Vehicle v("MonsterTruck");
    CarShape s;
    s.length = 4.8f;
    s.width = 2.2f;
    s.bodyBottom = 1.35f;
    s.beltY = 2.0f;
    s.roofY = 2.6f;
    s.cabinBack = -0.5f;
    s.cabinFront = 0.9f;
    s.screenRun = 0.4f;
    s.rearRun = 0.1f;
    s.wheelRadius = 0.95f;
    s.wheelWidth = 0.75f;
    s.axleFront = 1.6f;
    s.axleBack = -1.5f;
    s.wheelX = 1.3f;
    s.bed = true;
    CarResult r = buildCar(v.doc, v.root, s, v.pal, v.bodyMat, debrisNamer(v));
    v.glassLayer(r.glass);
    auto& pal = v.pal;
    // Chassis, axles and the roll bar with its lights.
    v.part("MonsterTruckChassis", v.root, vec3(0, 1.1f, 0), [&](MeshBuilder& b) {
        b.box(vec3(0, 1.15f, 0), vec3(1.2f, 0.3f, 4.4f), pal(kTrim));
        // The axle positions are written out again here and have to match axleFront and axleBack
        // above.
        for (float z : {1.6f, -1.5f}) {
            b.box(vec3(0, 0.95f, z), vec3(2.2f, 0.18f, 0.18f), pal(kMetal));
            for (float x : {-0.5f, 0.5f}) {
                // The struts span y = 0.9 to 1.3, so they run from within the axle up into the
                // chassis beam (1.0 to 1.3).
                b.box(vec3(x, 1.1f, z), vec3(0.12f, 0.4f, 0.12f), pal(kAmber));
            }
        }
    });
    v.part(v.debris(10), v.root, vec3(0, 2.3f, -0.8f), [&](MeshBuilder& b) {
        // The posts rise from the belt line at 2.0 to 2.6, the cross bar starts at 2.57 and the
        // lamps at 2.66, just under the bar's top of 2.67. Each piece bites into the one below it.
        for (float x : {-0.95f, 0.95f}) {
            b.box(vec3(x, 2.3f, -0.8f), vec3(0.1f, 0.6f, 0.1f), pal(kChrome));
        }
        b.box(vec3(0, 2.62f, -0.8f), vec3(2.0f, 0.1f, 0.1f), pal(kChrome));
        for (float x : {-0.6f, -0.2f, 0.2f, 0.6f}) {
            b.box(vec3(x, 2.75f, -0.8f), vec3(0.25f, 0.18f, 0.12f), pal(kHeadlight));
        }
    });
    // The same box muscleCar would work out from s, written as numbers: half the width is 1.1,
    // half the length 2.4, and the height runs from bodyBottom to roofY. A change to the shape has
    // to be repeated here.
    v.collider(vec3(-1.1f, 1.35f, -2.4f), vec3(1.1f, 2.6f, 2.4f));
    v.wheels(s.wheelX, s.axleFront, s.axleBack, s.wheelRadius, s.wheelWidth, 14);
    v.dummy("Smoke_Dummy", vec3(0, 2.15f, 1.7f));
    v.exhausts({{-0.6f, 1.35f, -2.55f}, {0.6f, 1.35f, -2.55f}});
    v.save(out);
}

// Draws chassis, engine cover and cab as plain boxes, then adds the two moving parts, arms and
// scoop, through posedPart so that their nodes carry a rest rotation. Everything else is fixed or
// debris.
void wheelLoader(Output& out) {
    Vehicle v("WheelLoader");
    auto& pal = v.pal;
    MeshBuilder body = partBuilder(vec3(0), v.bodyMat);
    body.box(vec3(0, 1.05f, -0.4f), vec3(2.1f, 0.8f, 3.8f),
             B{pal(kPaint), pal(kTrim), pal(kPaintDark), pal(kDecal), pal(kPaint), pal(kPaint)});
    // The engine cover starts at 1.35, below the chassis top at 1.45, so the boxes overlap. Its
    // own top at 2.25 carries the exhaust stack and the stripe further down.
    body.box(vec3(0, 1.8f, -1.7f), vec3(1.9f, 0.9f, 1.5f),
             B{pal(kPaint), pal(kTrim), pal(kPaint), pal(kGrille), pal(kPaint), pal(kPaint)});
    body.box(vec3(0, 1.05f, 1.5f), vec3(0.9f, 0.6f, 0.6f), pal(kTrim));
    for (float side : {-1.0f, 1.0f}) {
        body.box(vec3(side * 0.6f, 1.6f, -2.46f), vec3(0.3f, 0.2f, 0.04f), pal(kTaillight));
    }
    v.doc.setMesh(v.root, body.build("WheelLoader_Prefab"));
    // The whole cab is one part, painted roof slab included, so the slab gets the glass layer too.
    // The cab box starts at 1.45, level with the chassis top.
    int glass = v.part("WheelLoaderGlass", v.root, vec3(0, 2.3f, 0.1f), [&](MeshBuilder& b) {
        b.box(vec3(0, 2.3f, 0.1f), vec3(1.5f, 1.7f, 1.4f),
              B{pal(kPaint), pal(kTrim), pal(kWindow), pal(kWindow), pal(kWindow), pal(kWindow)});
        b.box(vec3(0, 3.2f, 0.1f), vec3(1.7f, 0.12f, 1.6f), pal(kPaint));
    });
    v.glassLayer(glass);
    // Lift arms hinged at the front of the chassis; the scoop hangs at their tips.
    // The game poses both by local angles, resting at (285, 180, 0) for the arms and
    // (0, 0, 90) for the scoop under them, so each mesh is drawn in place and then
    // turned back by its rest rotation.
    const quat armRest = euler(285, 180, 0);
    // posedPart puts both nodes under the root, so the scoop's rotation has to contain the arms'
    // turn as well. The 90 degree turn applies first, then armRest.
    const quat scoopRest = armRest * euler(0, 0, 90);
    // The pivots both parts turn about: the arms at the cab end, the scoop where the beams end at
    // z = 2.95.
    const vec3 hinge(0, 1.9f, 0.9f), tip(0, 1.05f, 2.95f);
    int arms = v.posedPart("WheelLoaderArms", hinge, armRest, [&](MeshBuilder& b) {
        for (float x : {-0.75f, 0.75f}) {
            // Outline points are (z, y) pairs, swept along x. The back end spans y = 1.75 to 2.1
            // round the hinge at 1.9, the front end 0.9 to 1.25 round the tip at 1.05.
            std::vector<vec2> beam = {{0.8f, 2.1f}, {2.95f, 1.25f}, {2.95f, 0.9f}, {0.8f, 1.75f}};
            b.prism(beam, x - 0.12f, x + 0.12f, {}, pal(kPaint));
        }
        // A cross tie between the beams; at z = 2.3 they span about 1.16 to 1.51, so it stays
        // within their height.
        b.box(vec3(0, 1.3f, 2.3f), vec3(1.5f, 0.2f, 0.2f), pal(kPaintDark));
    });
    v.doc.setLayer(arms, "Car");
    // The bucket's lip stays clear of the road, so it never drags.
    int scoop = v.posedPart("WheelLoaderScoop", tip, scoopRest, [&](MeshBuilder& b) {
        b.box(vec3(0, 0.62f, 3.3f), vec3(2.6f, 0.1f, 1.0f), pal(kMetal));
        b.box(vec3(0, 1.15f, 2.85f), vec3(2.6f, 1.1f, 0.1f), pal(kMetal));
        for (float x : {-1.3f, 1.3f}) {
            // A triangle in (z, y) that closes the bucket's end, falling from the top of the back
            // wall at 1.7 to the lip at 0.6.
            std::vector<vec2> side = {{2.8f, 1.7f}, {3.8f, 0.6f}, {2.8f, 0.6f}};
            b.prism(side, x - 0.05f, x + 0.05f, {}, pal(kMetal));
        }
        // The edge strip is the lowest piece of the bucket: 0.59 less half of 0.06 leaves it 0.56
        // above the ground.
        b.box(vec3(0, 0.59f, 3.82f), vec3(2.6f, 0.06f, 0.06f), pal(kChrome));
    });
    v.doc.setLayer(scoop, "Car");
    // The stack stands on the engine cover, from 2.25 to 3.15; the exhaust point set below is 0.05
    // above its mouth.
    v.part(v.debris(1), v.root, vec3(0.6f, 2.6f, -1.9f), [&](MeshBuilder& b) {
        b.cylinder(vec3(0.6f, 2.7f, -1.9f), 1, 0.09f, 0.9f, 8, pal(kTrim), pal(kTrim));
    });
    v.part(v.debris(2), v.root, vec3(0, 3.35f, 0.1f), [&](MeshBuilder& b) {
        b.cylinder(vec3(0, 3.35f, 0.1f), 1, 0.12f, 0.18f, 8, pal(kAmber), pal(kAmber));
    });
    for (int i = 0; i < 2; ++i) {
        float side = i == 0 ? -1.0f : 1.0f;
        vec3 c(side * 0.95f, 2.8f, 0.75f);
        v.part(v.debris(3 + i), v.root, c,
               [&](MeshBuilder& b) { b.box(c, vec3(0.1f, 0.3f, 0.2f), pal(kTrim)); });
    }
    v.part(v.debris(5), v.root, vec3(0, 2.27f, -1.7f), [&](MeshBuilder& b) {
        b.box(vec3(0, 2.28f, -1.7f), vec3(1.7f, 0.06f, 1.3f), pal(kStripe));
    });
    v.part(v.debris(6), v.root, vec3(0, 1.0f, -2.5f), [&](MeshBuilder& b) {
        b.box(vec3(0, 1.0f, -2.45f), vec3(2.0f, 0.5f, 0.3f), pal(kDecal));
    });
    // Ends at z = 1.8 with the chassis nose, so the arms and the scoop, which reaches 3.85, lie
    // outside this box.
    v.collider(vec3(-1.05f, 0.65f, -2.5f), vec3(1.05f, 3.25f, 1.8f));
    v.wheels(1.12f, 1.2f, -1.6f, 0.75f, 0.6f, 14);
    v.dummy("Smoke_Dummy", vec3(0, 2.35f, -1.7f));
    v.exhausts({{0.6f, 3.2f, -1.9f}});
    v.save(out);
}

// Track faces with the tread running along z, so a v-offset scrolls them.
void trackBelt(MeshBuilder& b, vec3 c, vec3 size, float repeats) {
    // Half extents; P turns corner signs of -1 or 1 into points, so P(1, 1, 1) is the upper right
    // front corner.
    vec3 h = size * 0.5f;
    auto P = [&](float x, float y, float z) { return c + vec3(x * h.x, y * h.y, z * h.z); };
    // v runs from 0 to repeats, past 1, so the tread relies on the picture being tiled.
    UvRect r{0, 0, 1, repeats};
    // The end faces are shorter than the belt, so v is scaled by height over length to keep the
    // tread the same size. With 10 repeats, height 1.0 and length 6.6 that is about 1.52.
    UvRect e{0, 0, 1, repeats * size.y / size.z};
    // Sides: corners given so u runs up and v runs along the belt.
    b.quad(P(1, -1, -1), P(1, 1, -1), P(1, 1, 1), P(1, -1, 1), r);
    b.quad(P(-1, -1, 1), P(-1, 1, 1), P(-1, 1, -1), P(-1, -1, -1), r);
    // In all six quads the first edge carries u and the second v. Starting from another corner
    // would lay the tread sideways, and reversing the order would turn the face inwards.
    b.quad(P(-1, 1, 1), P(1, 1, 1), P(1, 1, -1), P(-1, 1, -1), r);
    b.quad(P(-1, -1, -1), P(1, -1, -1), P(1, -1, 1), P(-1, -1, 1), r);
    b.quad(P(1, 1, 1), P(-1, 1, 1), P(-1, -1, 1), P(1, -1, 1), e);
    b.quad(P(-1, 1, -1), P(1, 1, -1), P(1, -1, -1), P(-1, -1, -1), e);
}

// The turret and gun are drawn into the body mesh and so cannot turn on their own. The tracks are
// separate parts with separate materials, and the real wheels sit within them.
void tank(Output& out) {
    Vehicle v("Tank");
    auto& pal = v.pal;
    MeshBuilder body = partBuilder(vec3(0), v.bodyMat);
    // Side profile as (z, y) points, swept across x from -1.3 to 1.3. Six points make six edges
    // and the list below has six cells, so a point added here needs a cell there.
    std::vector<vec2> hull = {{3.2f, 0.9f},  {2.6f, 1.55f}, {-2.9f, 1.55f},
                              {-3.2f, 1.2f}, {-3.1f, 0.6f}, {2.9f, 0.6f}};
    body.prism(
        hull, -1.3f, 1.3f,
        {pal(kPaintDark), pal(kDecal), pal(kPaintDark), pal(kPaintDark), pal(kTrim), pal(kTrim)},
        pal(kDecal));
    // Turret and gun.
    body.taperedBox(
        vec3(0, 1.9f, -0.3f), vec3(2.2f, 0.7f, 2.6f), vec2(1.8f, 2.0f), vec2(0, -0.1f),
        B{pal(kDecal), pal(kTrim), pal(kPaintDark), pal(kPaintDark), pal(kDecal), pal(kDecal)});
    // The barrel spans z = 0.8 to 4.0: it starts inside the turret, whose foot ends at 1.0, and
    // runs into the muzzle piece, which begins at 3.9.
    body.cylinder(vec3(0, 1.95f, 2.4f), 2, 0.13f, 3.2f, 8, pal(kPaintDark), pal(kTrim));
    body.cylinder(vec3(0, 1.95f, 4.05f), 2, 0.2f, 0.3f, 8, pal(kTrim), pal(kTrim));
    for (float side : {-1.0f, 1.0f}) {
        body.box(vec3(side * 0.8f, 1.35f, 3.05f), vec3(0.2f, 0.12f, 0.05f), pal(kHeadlight));
    }
    v.doc.setMesh(v.root, body.build("Tank_Prefab"));
    // The tracks keep their own material: the game scrolls its picture.
    GltfMaterial tm;
    tm.name = "TankTrack_Material";
    tm.texture =
        v.doc.addTexture("Textures/TankTrack_Texture", texturePng("Textures/TankTrack_Texture"));
    // The extras name the shader and repeat the picture's path as its _BaseMap, next to the
    // texture embedded above; keep both paths the same.
    tm.extras = {{"shader", "Lit"}, {"textures", {{"_BaseMap", "Textures/TankTrack_Texture"}}}};
    int trackMat = v.doc.addMaterial(tm);
    // The right track gets a copy of the same material under another name. The lambda changes the
    // copy, so tm and the left track's material stay as they are, and each belt has a material of
    // its own.
    int trackMatR = v.doc.addMaterial([&] {
        GltfMaterial m = tm;
        m.name = "TankTrackRight_Material";
        return m;
    }());
    v.part(
        "TankTrackLeft", v.root, vec3(-1.55f, 0.55f, 0),
        [&](MeshBuilder& b) { trackBelt(b, vec3(-1.55f, 0.55f, 0), vec3(0.6f, 1.0f, 6.6f), 10); },
        trackMat);
    v.part(
        "TankTrackRight", v.root, vec3(1.55f, 0.55f, 0),
        [&](MeshBuilder& b) { trackBelt(b, vec3(1.55f, 0.55f, 0), vec3(0.6f, 1.0f, 6.6f), 10); },
        trackMatR);
    // Vision blocks round the turret: the tank's glass.
    int glass = v.part("TankGlass", v.root, vec3(0, 2.1f, 0.6f), [&](MeshBuilder& b) {
        for (float x : {-0.6f, 0.0f, 0.6f}) {
            b.box(vec3(x, 2.1f, 0.62f), vec3(0.35f, 0.16f, 0.08f), pal(kWindow));
        }
    });
    v.glassLayer(glass);
    v.part(v.debris(1), v.root, vec3(0.45f, 2.3f, -0.6f), [&](MeshBuilder& b) {
        b.cylinder(vec3(0.45f, 2.3f, -0.6f), 1, 0.35f, 0.12f, 10, pal(kPaintDark), pal(kPaintDark));
    });
    // The pivot is at the foot of the antenna on the turret's top (2.25), while the cylinder is
    // centred at 3.0 and reaches 3.75.
    v.part(v.debris(2), v.root, vec3(-0.6f, 2.25f, -1.2f), [&](MeshBuilder& b) {
        b.cylinder(vec3(-0.6f, 3.0f, -1.2f), 1, 0.025f, 1.5f, 6, pal(kTrim), pal(kTrim));
    });
    // Mudguards, debris 3 on the left and 4 on the right. Each starts at 1.08, just over the
    // track's top at 1.05, and the box on it starts at 1.16, the guard's upper face.
    for (int i = 0; i < 2; ++i) {
        float side = i == 0 ? -1.0f : 1.0f;
        vec3 c(side * 1.55f, 1.12f, 0.3f);
        v.part(v.debris(3 + i), v.root, c, [&](MeshBuilder& b) {
            b.box(c, vec3(0.7f, 0.08f, 5.6f), pal(kPaintDark));
            b.box(c + vec3(0, 0.22f, -1.6f), vec3(0.5f, 0.36f, 0.8f), pal(kCanvas));
        });
    }
    v.part(v.debris(5), v.root, vec3(0, 1.75f, -3.0f), [&](MeshBuilder& b) {
        for (float x : {-0.5f, 0.5f}) {
            b.box(vec3(x, 1.75f, -3.05f), vec3(0.45f, 0.5f, 0.2f), pal(kPaintDark));
        }
    });
    // Wide enough for both tracks (1.55 + 0.3 = 1.85) and as long as they are; the gun and the
    // antenna stick out of it.
    v.collider(vec3(-1.85f, 0.3f, -3.3f), vec3(1.85f, 2.3f, 3.3f));
    // Wheels hidden inside the tracks: the suspension still reads them.
    v.wheels(1.55f, 2.3f, -2.3f, 0.45f, 0.5f, 10);
    v.dummy("Smoke_Dummy", vec3(0, 1.6f, -2.2f));
    v.exhausts({{-0.9f, 1.35f, -3.3f}, {0.9f, 1.35f, -3.3f}});
    v.save(out);
}

// The parts form chains, so that a piece takes along what hangs on it: tail, then fin, then rear
// rudder; inner wing, then outer wing, then aileron. Pivots and drawing stay in vehicle
// coordinates at every depth. Debris numbers 1 to 16 are each used once, though not in the order
// of the code.
void boeing(Output& out) {
    Vehicle v("Boeing");
    auto& pal = v.pal;
    // Height of the fuselage axis and its radius; the nose, tail, doors and collider are placed
    // from these.
    const float cy = 1.95f, rad = 1.2f;
    MeshBuilder body = partBuilder(vec3(0), v.bodyMat);
    body.cylinder(vec3(0, cy, 0.25f), 2, rad, 12.5f, 12, pal(kDecal), pal(kPaint));
    // Landing gear legs and the wing box under the fuselage.
    for (vec3 leg : {vec3(-0.55f, 0.9f, 4.6f), vec3(0.55f, 0.9f, 4.6f), vec3(-1.6f, 0.9f, -0.8f),
                     vec3(1.6f, 0.9f, -0.8f)}) {
        body.box(leg, vec3(0.14f, 1.0f, 0.14f), pal(kMetal));
    }
    body.box(vec3(0, cy - 0.9f, -0.3f), vec3(3.4f, 0.5f, 3.0f), pal(kPaintDark));
    v.doc.setMesh(v.root, body.build("Boeing_Prefab"));
    int glass = v.part("BoeingGlass", v.root, vec3(0, cy + 0.7f, 6.0f), [&](MeshBuilder& b) {
        b.box(vec3(0, cy + 0.55f, 6.05f), vec3(1.9f, 0.35f, 0.9f),
              B{pal(kPaint), pal(kPaint), pal(kWindow), pal(kPaint), pal(kWindow), pal(kWindow)});
    });
    v.glassLayer(glass);
    // The nose spans z = 6.5 to 8.0, and its pivot lies on the joint where the fuselage ends.
    v.part(v.debris(1), v.root, vec3(0, cy, 6.5f), [&](MeshBuilder& b) {
        b.cylinder(vec3(0, cy - 0.1f, 7.25f), 2, rad, 1.5f, 12, pal(kPaint), pal(kTrim), 0.35f);
    });
    // Engines hang under the wings; they blow up when destroyed.
    for (int i = 0; i < 2; ++i) {
        float side = i == 0 ? -1.0f : 1.0f;
        vec3 c(side * 3.4f, 1.05f, 1.0f);
        int e = v.part(v.debris(2 + i), v.root, c, [&](MeshBuilder& b) {
            b.cylinder(c, 2, 0.55f, 2.2f, 10, pal(kPaintDark), pal(kGrille), 0.45f);
            b.box(c + vec3(0, 0.55f, -0.2f), vec3(0.2f, 0.5f, 1.2f), pal(kPaint));
        });
        // The script goes on the engine's own node, so each engine carries one for itself.
        v.doc.addComponent(e, "BoeingEngineScript");
    }
    v.part(v.debris(4), v.root, vec3(0, cy + rad, 3.0f), [&](MeshBuilder& b) {
        b.box(vec3(0, cy + rad - 0.05f, 3.0f), vec3(1.2f, 0.25f, 2.0f), pal(kPaint));
    });
    // Tail: cone, fin and rudder, stabilisers.
    int tail = v.part(v.debris(7), v.root, vec3(0, cy, -6.0f), [&](MeshBuilder& b) {
        b.cylinder(vec3(0, cy + 0.2f, -7.2f), 2, rad, 2.4f, 12, pal(kPaint), pal(kTrim), 0.3f);
    });
    int fin = v.part(v.debris(5), tail, vec3(0, cy + 1.0f, -7.2f), [&](MeshBuilder& b) {
        std::vector<vec2> p = {
            {-6.4f, cy + 0.9f}, {-7.6f, cy + 3.6f}, {-8.3f, cy + 3.6f}, {-8.0f, cy + 0.9f}};
        b.prism(p, -0.1f, 0.1f, {}, pal(kStripe));
    });
    // The pivot at z = -8.1 is the front edge of the rudder (-8.6 to -8.1), so turning the node
    // swings it like a hinge.
    v.part("BoeingRudderRear", fin, vec3(0, cy + 2.2f, -8.1f), [&](MeshBuilder& b) {
        b.box(vec3(0, cy + 2.3f, -8.35f), vec3(0.12f, 2.4f, 0.5f), pal(kPaintDark));
    });
    for (int i = 0; i < 2; ++i) {
        float side = i == 0 ? -1.0f : 1.0f;
        // Gives 6 for the left and 8 for the right, stepping over 7, which is the tail itself.
        v.part(v.debris(6 + 2 * i), tail, vec3(side * 1.0f, cy + 0.3f, -7.6f), [&](MeshBuilder& b) {
            b.taperedBox(vec3(side * 2.0f, cy + 0.3f, -7.6f), vec3(2.4f, 0.12f, 1.2f),
                         vec2(2.4f, 0.8f), vec2(0, -0.2f), B::all(pal(kPaint)));
        });
    }
    // Wings in two sections, ailerons on the outer ones.
    struct WingNames {
        int inner, outer;
        const char* rudder;
    };
    // The outer numbers run against the inner ones (13 with 16 on the left, 14 with 15 on the
    // right), so they come from a table and not from a sum. The left wing is first, matching side
    // below.
    const WingNames wings[2] = {{13, 16, "BoeingRudderLeft"}, {14, 15, "BoeingRudderRight"}};
    for (int i = 0; i < 2; ++i) {
        float side = i == 0 ? -1.0f : 1.0f;
        // The inner section spans 1.2 to 6.0 from the middle and the outer one 6.0 to 8.8. Each
        // pivot sits at the end nearer the fuselage, where the section joins on.
        int inner = v.part(
            v.debris(wings[i].inner), v.root, vec3(side * 1.2f, 1.45f, 0.0f), [&](MeshBuilder& b) {
                b.taperedBox(vec3(side * 3.6f, 1.45f, -0.2f), vec3(4.8f, 0.22f, 3.2f),
                             vec2(4.8f, 2.4f), vec2(0, 0.1f), B::all(pal(kPaint)));
            });
        int outer = v.part(
            v.debris(wings[i].outer), inner, vec3(side * 6.0f, 1.5f, -0.6f), [&](MeshBuilder& b) {
                b.taperedBox(vec3(side * 7.4f, 1.5f, -0.9f), vec3(2.8f, 0.18f, 2.2f),
                             vec2(2.8f, 1.6f), vec2(0, 0.1f), B::all(pal(kPaint)));
                b.box(vec3(side * 8.85f, 1.62f, -1.2f), vec3(0.1f, 0.5f, 0.8f), pal(kStripe));
            });
        // As with the rear rudder, the pivot lies on the front edge (z = -1.95), so the aileron
        // tilts about its hinge line.
        v.part(wings[i].rudder, outer, vec3(side * 7.3f, 1.5f, -1.95f), [&](MeshBuilder& b) {
            b.box(vec3(side * 7.3f, 1.5f, -2.2f), vec3(2.2f, 0.1f, 0.5f), pal(kPaintDark));
        });
    }
    // Doors: odd numbers are on the left and even ones on the right, 9 and 10 at the front, 11 and
    // 12 at the back.
    for (int d = 9; d <= 12; ++d) {
        float side = d % 2 ? -1.0f : 1.0f;
        float z = d < 11 ? 4.3f : -4.0f;
        vec3 c(side * (rad + 0.02f), cy + 0.2f, z);
        v.part(v.debris(d), v.root, c,
               [&](MeshBuilder& b) { b.box(c, vec3(0.06f, 1.2f, 0.7f), pal(kPaintDark)); });
    }
    // Covers the fuselage tube only; wings, engines, nose and tail lie wholly or partly outside
    // it.
    v.collider(vec3(-rad, cy - rad, -6.0f), vec3(rad, cy + rad, 6.5f));
    v.wheels(0.55f, 4.6f, -0.8f, 0.4f, 0.3f, 10);
    v.dummy("Smoke_Dummy", vec3(0, cy + rad, 4.5f));
    // In line with the engine centres and 0.2 behind their rear ends at z = -0.1.
    v.exhausts({{-3.4f, 1.05f, -0.3f}, {3.4f, 1.05f, -0.3f}});
    v.save(out);
}

// ---------------------------------------------------------------- overlays

// A streak on each flank: the dash effect shown while dashing.
void dashStreaks(Document& doc, int root, const std::string& a, const std::string& b, float hw,
                 float y, float z0, float z1, float height) {
    GltfMaterial m;
    m.name = "Dash_Material";
    m.texture = doc.addTexture("Textures/Dash_Texture", texturePng("Textures/Dash_Texture"));
    // Blending is stated twice: alphaMode in the material's own field, and the additive mode in
    // the extras beside the shader name.
    m.alphaMode = "BLEND";
    m.doubleSided = true;
    m.extras = {{"shader", "Unlit"},
                {"blend", "Additive"},
                {"textures", {{"_MainTex", "Textures/Dash_Texture"}}}};
    int mat = doc.addMaterial(m);
    for (int i = 0; i < 2; ++i) {
        float side = i == 0 ? -1.0f : 1.0f;
        vec3 c(side * hw, y, (z0 + z1) * 0.5f);
        int n = addPart(doc, i == 0 ? a : b, root, c);
        MeshBuilder mb = partBuilder(c, mat);
        mb.uv = {0, 0, 1, 1};
        float x = side * hw;
        // Front face towards the outside, the streak fading towards the back.
        if (side > 0) {
            // height is half the streak's height, as it counts both up and down from y: the
            // Mustang's 0.7 and 0.35 give 0.35 to 1.05. The left side swaps z0 and z1, which
            // reverses the winding and makes that face look outwards too.
            mb.quad(vec3(x, y + height, z0), vec3(x, y + height, z1), vec3(x, y - height, z1),
                    vec3(x, y - height, z0));
        } else {
            mb.quad(vec3(x, y + height, z1), vec3(x, y + height, z0), vec3(x, y - height, z0),
                    vec3(x, y - height, z1));
        }
        doc.setMesh(n, mb.build(i == 0 ? a : b));
    }
}

// Writes three templates that lie over the Mustang: streaks with stars, a gold shell and a flame
// shell. They use the car's own shape and pivot, so s has to be the one the car was built from.
// None has wheels or a collider.
void mustangOverlays(Output& out, const CarShape& s) {
    {
        Document doc;
        int root = doc.addNode("MustangAmerican");
        // The streaks stand 0.08 outside the flanks and trail from z = 1.5 back to -3.5, which is
        // 1.2 behind the car's rear end.
        dashStreaks(doc, root, "MustangDash1", "MustangDash2", s.width * 0.5f + 0.08f, 0.7f, -3.5f,
                    1.5f, 0.35f);
        ParticleDesc stars;
        stars.looping = true;
        stars.duration = 1;
        stars.startLifetime = 0.8f;
        stars.startSpeed = 4;
        stars.startSize = 0.5f;
        stars.rateOverTime = 25;
        stars.shape = "Cone";
        stars.coneAngle = 20;
        stars.startColor = {1, 1, 1, 1};
        stars.material = "Materials/Particles/Star_Material";
        // The half turn about y points the cone backwards from the rear of the car. At 25 a second
        // living 0.8 seconds, about 20 stars are in the air at once.
        int st =
            doc.addNode("AmericanStar_PS", root, vec3(0, 0.6f, -s.length * 0.5f), euler(0, 180, 0));
        doc.addComponent(st, "ParticleSystem", particleFields(stars));
        ParticleDesc push;
        push.looping = true;
        push.duration = 1;
        push.startLifetime = 0.4f;
        push.startSpeed = 10;
        push.startSize = 1.2f;
        push.rateOverTime = 40;
        push.shape = "Cone";
        push.coneAngle = 15;
        push.startColor = {0.6f, 0.8f, 1.0f, 0.7f};
        push.material = "Materials/Particles/Flash_Material";
        int pu = doc.addNode("MustangPush_PS", root, vec3(0, 0.5f, -s.length * 0.5f - 0.2f),
                             euler(0, 180, 0));
        doc.addComponent(pu, "ParticleSystem", particleFields(push));
        saveTemplate(out, "MustangAmerican", doc);
    }
    // A gold shell just outside the body, whose picture scrolls.
    auto shell = [&](const std::string& name, const std::string& tex, const std::string& blend) {
        Document doc;
        int root = doc.addNode(name);
        int mat = texturedMaterial(doc, name + "_Material", tex, "Unlit", "_MainTex", blend);
        MeshBuilder b = partBuilder(vec3(0), mat);
        float hw = s.width * 0.5f + 0.03f, hl = s.length * 0.5f + 0.03f;
        // Slightly larger than the body so that the two surfaces do not coincide: for the Mustang
        // it spans y = 0.28 to 0.91 round a body of 0.3 to 0.85.
        b.box(vec3(0, (s.bodyBottom + s.beltY) * 0.5f + 0.02f, 0),
              vec3(2 * hw, s.beltY - s.bodyBottom + 0.08f, 2 * hl), UvRect{0, 0, 2, 1});
        // The cabin's side outline in (z, y), pushed out by 0.03. screenRun and rearRun are how
        // far the windows lean in: the Mustang's roof runs from 0.55 - 0.6 = -0.05 back to -1.25 +
        // 0.7 = -0.55.
        std::vector<vec2> cab = {{s.cabinFront + 0.03f, s.beltY},
                                 {s.cabinFront - s.screenRun, s.roofY + 0.03f},
                                 {s.cabinBack + s.rearRun, s.roofY + 0.03f},
                                 {s.cabinBack - 0.03f, s.beltY}};
        b.prism(cab, -hw + 0.05f, hw - 0.05f, {}, UvRect{0, 0, 1, 1});
        doc.setMesh(root, b.build(name));
        // The document is moved out, not copied; root is an index into it and holds good in its
        // new place.
        return std::make_pair(std::move(doc), root);
    };
    {
        auto [doc, root] = shell("MustangGold", "Textures/Gold_Texture", "Additive");
        doc.setLayer(root, "Car");
        saveTemplate(out, "MustangGold", doc);
    }
    {
        auto [doc, root] = shell("MustangFromHell", "Textures/Flames_Texture", "Alpha");
        ParticleDesc fire;
        fire.looping = true;
        fire.duration = 1;
        fire.startLifetime = 0.5f;
        fire.startSpeed = 1.5f;
        fire.startSize = 0.6f;
        fire.rateOverTime = 40;
        fire.shape = "Box";
        // As wide and as long as the car, so flames start over its whole area and not from one
        // point.
        fire.boxSize = vec3(s.width, 0.2f, s.length);
        fire.startColor = {1.0f, 0.5f, 0.1f, 1};
        // Negative, so the flames drift upwards instead of falling.
        fire.gravityModifier = -0.3f;
        fire.material = "Materials/Particles/Fire_Material";
        int f = doc.addNode("MustangFromHellFire_PS", root, vec3(0, s.beltY, 0), euler(-90, 0, 0));
        doc.addComponent(f, "ParticleSystem", particleFields(fire));
        saveTemplate(out, "MustangFromHell", doc);
    }
}

} // namespace

// Writes seven vehicles and four overlays. The two muscle cars share one builder and differ by
// shape; the others have a function each. The vehicles do not depend on each other, apart from the
// Nova's shape starting from the Mustang's.
void generateVehicles(Output& out) {
    CarShape mustang;
    mustang.length = 4.6f;
    mustang.width = 1.9f;
    mustang.bodyBottom = 0.3f;
    mustang.beltY = 0.85f;
    mustang.roofY = 1.32f;
    mustang.cabinBack = -1.25f;
    mustang.cabinFront = 0.55f;
    mustang.screenRun = 0.6f;
    mustang.rearRun = 0.7f;
    mustang.wheelRadius = 0.36f;
    mustang.wheelWidth = 0.3f;
    mustang.axleFront = 1.4f;
    mustang.axleBack = -1.4f;
    // With a width of 0.3 the outer wheel faces come to 0.95, level with half the body width.
    mustang.wheelX = 0.8f;
    mustang.spoiler = true;
    muscleCar(out, "Mustang", mustang);
    mustangOverlays(out, mustang);

    // Starts as a copy, so whatever is not set below (bodyBottom, beltY, wheels and axles) follows
    // the Mustang. Changing those there changes this car too.
    CarShape nova = mustang;
    nova.length = 4.7f;
    nova.width = 1.85f;
    nova.roofY = 1.4f;
    nova.cabinBack = -1.0f;
    nova.cabinFront = 0.5f;
    nova.screenRun = 0.45f;
    nova.rearRun = 0.35f;
    // Has to be switched off by hand, since the copy brings the Mustang's spoiler along.
    nova.spoiler = false;
    nova.noseDrop = 0.04f;
    muscleCar(out, "ChevyNova", nova);

    schoolbus(out);
    {
        Document doc;
        int root = doc.addNode("SchoolbusDash");
        // The streaks lie 0.1 outside the bus's half width of 1.25 and trail 2.4 behind its rear
        // end at -4.6. These are plain numbers, so a change to the bus has to be carried over.
        dashStreaks(doc, root, "SchoolbusDash1", "SchoolbusDash2", 1.35f, 1.6f, -7.0f, 3.0f, 0.8f);
        saveTemplate(out, "SchoolbusDash", doc);
    }
    monsterTruck(out);
    wheelLoader(out);
    tank(out);
    boeing(out);
}

} // namespace gen
