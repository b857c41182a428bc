/*
 * Turns a car shape into glTF nodes and meshes. buildCar draws the fixed parts into one body mesh
 * and passes each separable part to piece, which gives it a node of its own if the Namer returns a
 * name and merges it into the body if the name is empty. The body mesh is therefore put on the
 * root last. Coordinates are the document's, with z forward, y up and x across, and addPart turns
 * a pivot into an offset from the parent. Wheels aren't part of buildCar; addWheel hangs them on a
 * given parent.
 */
#include "Cars.h"

namespace gen {

// Subtracts positions only, so it holds as long as the parents are neither turned nor scaled. The
// parent has to be in the document already; with a negative parent the pivot itself is the node's
// position.
int addPart(Document& doc, const std::string& name, int parent, vec3 worldPivot) {
    vec3 parentPos = parent >= 0 ? doc.worldPosition(parent) : vec3(0);
    return doc.addNode(name, parent, worldPivot - parentPos);
}

// Pass the same pivot that the mesh's node got from addPart, or the mesh will sit beside its node.
MeshBuilder partBuilder(vec3 worldPivot, int material) {
    MeshBuilder b;
    b.origin = worldPivot;
    b.setMaterial(material);
    return b;
}

namespace {

// Either a node of its own or merged into the body builder.
void piece(Document& doc, int root, MeshBuilder& body, const std::string& name, vec3 pivot, int mat,
           const std::function<void(MeshBuilder&)>& draw) {
    // When the part is merged, pivot and mat are ignored and it takes on the body's material.
    if (name.empty()) {
        draw(body);
        return;
    }
    int n = addPart(doc, name, root, pivot);
    MeshBuilder b = partBuilder(pivot, mat);
    draw(b);
    doc.setMesh(n, b.build(name));
}

} // namespace

CarResult buildCar(Document& doc, int root, const CarShape& s, const Palette& pal, int mat,
                   const Namer& name) {
    CarResult r;
    r.root = root;
    MeshBuilder body = partBuilder(doc.worldPosition(root), mat);
    const float hl = s.length * 0.5f, hw = s.width * 0.5f;
    const float zf = hl, zb = -hl;
    using B = MeshBuilder::BoxCells;

    // Lower body: a slab with a sloping nose; the hood and trunk lids sit on it.
    std::vector<vec2> profile = {{zf, s.bodyBottom + 0.08f},    {zf, s.beltY - s.noseDrop - 0.05f},
                                 {zf - 0.35f, s.beltY - 0.04f}, {zb + 0.2f, s.beltY - 0.04f},
                                 {zb, s.beltY - 0.12f},         {zb, s.bodyBottom + 0.1f},
                                 {zb + 0.3f, s.bodyBottom},     {zf - 0.3f, s.bodyBottom}};
    // Each profile point is (z, y), and the eight cells go with the eight edges in order, from the
    // grille at the front to three trim edges underneath. A point added to the profile needs a
    // cell too.
    body.prism(profile, -hw, hw,
               {pal(kGrille), pal(kPaint), pal(kPaint), pal(kPaintDark), pal(kPaintDark),
                pal(kTrim), pal(kTrim), pal(kTrim)},
               pal(kPaint));
    // These bounds cover the lower body only: cabin, bumpers and mirrors reach beyond them.
    r.bodyMin = vec3(-hw, s.bodyBottom, zb);
    r.bodyMax = vec3(hw, s.beltY, zf);
    // Lights.
    for (float side : {-1.0f, 1.0f}) {
        body.box(vec3(side * (hw - 0.28f), s.beltY - s.noseDrop - 0.2f, zf + 0.01f),
                 vec3(0.34f, 0.16f, 0.04f), pal(kHeadlight));
        body.box(vec3(side * (hw - 0.25f), s.beltY - 0.25f, zb - 0.01f), vec3(0.32f, 0.14f, 0.04f),
                 pal(kTaillight));
        // Wheel arches in trim, so the wheels read against the paint.
        for (float az : {s.axleFront, s.axleBack}) {
            body.box(vec3(side * (hw + 0.005f), s.wheelRadius + 0.05f, az),
                     vec3(0.02f, s.wheelRadius * 1.2f, s.wheelRadius * 2.3f), pal(kTrim));
        }
    }
    body.box(vec3(0, s.bodyBottom + 0.25f, zb - 0.015f), vec3(0.5f, 0.14f, 0.03f), pal(kPlate));

    // Hood and trunk lids.
    float hoodBack = s.cabinFront;
    piece(doc, root, body, name(Role::Hood), vec3(0, s.beltY, (zf - 0.35f + hoodBack) * 0.5f), mat,
          [&](MeshBuilder& b) {
              b.taperedBox(vec3(0, s.beltY, (zf - 0.3f + hoodBack) * 0.5f),
                           vec3(s.width - 0.1f, 0.06f, zf - 0.3f - hoodBack),
                           vec2(s.width - 0.2f, zf - 0.4f - hoodBack), vec2(0),
                           B::all(pal(kStripe)));
          });
    float deckFront = s.cabinBack - 0.02f;
    if (s.bed) {
        // An open bed: floor and three walls.
        body.box(vec3(0, s.beltY - 0.3f, (deckFront + zb) * 0.5f),
                 vec3(s.width - 0.1f, 0.06f, deckFront - zb), pal(kMetal));
        for (float side : {-1.0f, 1.0f}) {
            body.box(vec3(side * (hw - 0.05f), s.beltY + 0.1f, (deckFront + zb) * 0.5f),
                     vec3(0.1f, 0.3f, deckFront - zb), pal(kPaint));
        }
        // With a bed the Trunk role is the tailgate, an upright panel; without one it is the flat
        // lid below.
        piece(doc, root, body, name(Role::Trunk), vec3(0, s.beltY + 0.1f, zb + 0.05f), mat,
              [&](MeshBuilder& b) {
                  b.box(vec3(0, s.beltY + 0.1f, zb + 0.05f), vec3(s.width - 0.2f, 0.3f, 0.08f),
                        pal(kPaintDark));
              });
    } else {
        piece(doc, root, body, name(Role::Trunk), vec3(0, s.beltY, (deckFront + zb + 0.2f) * 0.5f),
              mat, [&](MeshBuilder& b) {
                  b.box(vec3(0, s.beltY, (deckFront + zb + 0.15f) * 0.5f),
                        vec3(s.width - 0.12f, 0.06f, deckFront - zb - 0.2f), pal(kPaint));
              });
    }
    if (s.bumpers) {
        piece(doc, root, body, name(Role::BumperFront), vec3(0, s.bodyBottom + 0.12f, zf + 0.08f),
              mat, [&](MeshBuilder& b) {
                  b.box(vec3(0, s.bodyBottom + 0.12f, zf + 0.06f),
                        vec3(s.width - 0.05f, 0.16f, 0.14f), pal(kChrome));
              });
        piece(doc, root, body, name(Role::BumperBack), vec3(0, s.bodyBottom + 0.12f, zb - 0.08f),
              mat, [&](MeshBuilder& b) {
                  b.box(vec3(0, s.bodyBottom + 0.12f, zb - 0.06f),
                        vec3(s.width - 0.05f, 0.16f, 0.14f), pal(kChrome));
              });
    }
    // Doors: side panels between the wheel arches, well clear of the wheels.
    float doorFront = s.axleFront - s.wheelRadius - 0.15f,
          doorBack = s.axleBack + s.wheelRadius + 0.2f;
    // Forward is +z, so a larger doorBack makes a shorter door, ending ahead of the bed. With
    // axleBack -1.5, wheelRadius 0.4 and cabinBack -0.4 it moves from -0.9 to -0.3.
    if (s.bed) {
        doorBack = std::max(doorBack, s.cabinBack + 0.1f);
    }
    for (float side : {-1.0f, 1.0f}) {
        Role role = side < 0 ? Role::DoorLeft : Role::DoorRight;
        vec3 c(side * (hw + 0.02f), (s.bodyBottom + 0.15f + s.beltY) * 0.5f,
               (doorFront + doorBack) * 0.5f);
        piece(doc, root, body, name(role), c, mat, [&](MeshBuilder& b) {
            b.box(c, vec3(0.04f, s.beltY - s.bodyBottom - 0.2f, doorFront - doorBack),
                  pal(kPaintDark));
            b.box(c + vec3(side * 0.025f, 0.12f, (doorFront - doorBack) * 0.3f),
                  vec3(0.02f, 0.04f, 0.16f), pal(kChrome));
        });
        if (s.mirrors) {
            Role m = side < 0 ? Role::MirrorLeft : Role::MirrorRight;
            vec3 mc(side * (hw + 0.12f), s.beltY + 0.12f, s.cabinFront - 0.15f);
            piece(doc, root, body, name(m), mc, mat, [&](MeshBuilder& b) {
                b.box(mc, vec3(0.18f, 0.12f, 0.08f), pal(kPaintDark));
                // The mirror glass lies on the housing's rear face, hence the step towards -z.
                b.box(mc + vec3(0, 0, -0.045f), vec3(0.14f, 0.09f, 0.01f), pal(kChrome));
            });
        }
    }
    if (s.spoiler) {
        vec3 sc(0, s.beltY + 0.25f, zb + 0.2f);
        piece(doc, root, body, name(Role::Spoiler), sc, mat, [&](MeshBuilder& b) {
            b.box(sc + vec3(0, 0.03f, 0), vec3(s.width - 0.2f, 0.05f, 0.28f), pal(kPaintDark));
            // The struts stand at a fixed x, so the car has to be wider than about 1.36 m for the
            // blade to cover them.
            for (float side : {-0.55f, 0.55f}) {
                b.box(vec3(side, s.beltY + 0.12f, zb + 0.2f), vec3(0.06f, 0.22f, 0.12f),
                      pal(kTrim));
            }
        });
    }

    // The cabin: windscreen, roof and rear window in one piece.
    std::vector<vec2> cab = {{s.cabinFront, s.beltY},
                             {s.cabinFront - s.screenRun, s.roofY},
                             {s.cabinBack + s.rearRun, s.roofY},
                             {s.cabinBack, s.beltY}};
    std::string glassName = name(Role::Glass);
    vec3 gp(0, (s.beltY + s.roofY) * 0.5f, (s.cabinFront + s.cabinBack) * 0.5f);
    auto drawCab = [&](MeshBuilder& b) {
        // The edges run windscreen, roof, rear window and floor. The 0.08 m inset on each side
        // keeps the cabin within the body's width.
        b.prism(cab, -hw + 0.08f, hw - 0.08f, {pal(kWindow), pal(kPaint), pal(kWindow), pal(kTrim)},
                pal(kWindow));
    };
    // r.glass is set only when the cabin gets a node; otherwise it keeps CarResult's default.
    if (glassName.empty()) {
        drawCab(body);
    } else {
        r.glass = addPart(doc, glassName, root, gp);
        MeshBuilder b = partBuilder(gp, mat);
        drawCab(b);
        doc.setMesh(r.glass, b.build(glassName));
    }
    // Has to come after every piece call, since unnamed parts add to the body until then.
    doc.setMesh(root, body.build(doc.nodes[static_cast<size_t>(root)].name));
    return r;
}

// The hub is the pivot of both node and mesh, so turning the node spins the wheel about its own
// centre.
int addWheel(Document& doc, const std::string& name, int parent, vec3 hub, float radius,
             float width, const Palette& pal, int material, int segments) {
    int n = addPart(doc, name, parent, hub);
    MeshBuilder b = partBuilder(hub, material);
    b.cylinder(hub, 0, radius, width, segments, pal(kTyre), pal(kRim));
    doc.setMesh(n, b.build(name));
    return n;
}

} // namespace gen
