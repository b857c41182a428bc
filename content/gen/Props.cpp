// Street props: Prefabs/Destructibles/Destructible_<type> (each root carries
// its own renderer, so it keeps its orientation), the charge on the buildings,
// loose physics objects (Object_<name>) and the small concrete debris pieces.
#include "Build.h"
#include "Cars.h"
#include "Content.h"
#include "Output.h"
#include "Rng.h"

#include <string>

namespace gen {
namespace {

using B = MeshBuilder::BoxCells;

// One model in the making: a document whose first node is the root, plus the material its faces
// use. Construct it, fill a builder, call finish, add any components, then save doc.
struct Prop {
    Document doc;
    int root;
    int mat;
    explicit Prop(const std::string& name) {
        root = doc.addNode(name);
        mat = worldMaterial(doc);
    }
    // Each call hands back a separate builder by value, so shapes drawn into it reach the document
    // only when finish is called with it.
    MeshBuilder builder() const { return partBuilder(vec3(0), mat); }
    // The mesh goes on the root itself, not on a child, and takes the root's name. That relies on
    // nodes[0] being the root, which the constructor adds before anything else.
    void finish(MeshBuilder& b) { doc.setMesh(root, b.build(doc.nodes[0].name)); }
};

// Runs draw once, between creating the builder and finishing the mesh, so a callback only has to
// add shapes. The type name ends up in both the root's name and the saved path. No collider or
// body is added here, unlike the loose objects further down.
void destructible(Output& out, const std::string& type,
                  const std::function<void(MeshBuilder&)>& draw) {
    Prop p("Destructible_" + type);
    MeshBuilder b = p.builder();
    draw(b);
    p.finish(b);
    saveTemplate(out, "Prefabs/Destructibles/Destructible_" + type, p.doc);
}

} // namespace

// Shapes are placed by their centre, so a part's y is its base plus half its height: the crate,
// 1.2 high at y = 0.6, reaches from 0 to 1.2. Keep the two in step when resizing a part.
void generateProps(Output& out) {
    destructible(out, "Crate", [](MeshBuilder& b) {
        b.box(vec3(0, 0.6f, 0), vec3(1.2f, 1.2f, 1.2f), world(wCrate));
    });
    destructible(out, "Pallet", [](MeshBuilder& b) {
        b.box(vec3(0, 0.17f, 0), vec3(1.3f, 0.06f, 1.3f), world(wPallet));
        // The runners fill 0 to 0.14 and the deck 0.14 to 0.20, so they just meet.
        for (float z : {-0.55f, 0.0f, 0.55f}) {
            b.box(vec3(0, 0.07f, z), vec3(1.3f, 0.14f, 0.14f), world(wWood));
        }
    });
    destructible(out, "Hedge", [](MeshBuilder& b) {
        b.taperedBox(vec3(0, 0.6f, 0), vec3(3.0f, 1.2f, 1.0f), vec2(2.8f, 0.8f), vec2(0),
                     B::all(world(wHedge)));
    });
    destructible(out, "HedgeEnd", [](MeshBuilder& b) {
        b.sphere(vec3(0, 0.6f, 0), vec3(0.65f, 0.65f, 0.65f), 5, 8, world(wHedgeEnd));
        // The ball has narrowed to a radius of about 0.25 at ground level; this disc, 0.5 in
        // radius and 0.2 high, fills out its foot.
        b.cylinder(vec3(0, 0.1f, 0), 1, 0.5f, 0.2f, 8, world(wHedge), world(wHedge));
    });
    destructible(out, "Cone", [](MeshBuilder& b) {
        b.box(vec3(0, 0.03f, 0), vec3(0.5f, 0.06f, 0.5f), world(wOrange));
        // Spans 0.05 to 0.75, sinking 0.01 into the base plate so no gap shows. The last argument
        // narrows the radius from 0.2 to 0.04.
        b.cylinder(vec3(0, 0.4f, 0), 1, 0.2f, 0.7f, 10, world(wHazard), world(wOrange), 0.04f);
    });
    destructible(out, "Barrel", [](MeshBuilder& b) {
        b.cylinder(vec3(0, 0.5f, 0), 1, 0.35f, 1.0f, 12, world(wHazard), world(wRed));
    });
    destructible(out, "Bench", [](MeshBuilder& b) {
        b.box(vec3(0, 0.45f, 0), vec3(1.8f, 0.08f, 0.5f), world(wWood));
        // Its rear face is at z = -0.25, flush with the back edge of the seat.
        b.box(vec3(0, 0.75f, -0.22f), vec3(1.8f, 0.35f, 0.06f), world(wWood));
        for (float x : {-0.75f, 0.75f}) {
            b.box(vec3(x, 0.22f, 0), vec3(0.08f, 0.45f, 0.45f), world(wBlack));
        }
    });
    destructible(out, "Hydrant", [](MeshBuilder& b) {
        b.cylinder(vec3(0, 0.35f, 0), 1, 0.15f, 0.7f, 8, world(wRed), world(wRed));
        b.sphere(vec3(0, 0.72f, 0), vec3(0.16f), 3, 8, world(wRed));
        // Axis 0 lays this one along x. At 0.45 long it sticks out 0.075 on either side of the
        // body, whose radius is 0.15.
        b.cylinder(vec3(0, 0.45f, 0), 0, 0.07f, 0.45f, 6, world(wWhite), world(wWhite));
    });
    destructible(out, "Mailbox", [](MeshBuilder& b) {
        b.box(vec3(0, 0.5f, 0), vec3(0.12f, 1.0f, 0.12f), world(wBlack));
        b.box(vec3(0, 1.15f, 0), vec3(0.5f, 0.45f, 0.4f), world(wBlue));
    });
    destructible(out, "Dumpster", [](MeshBuilder& b) {
        // Here the top is larger than the bottom, so the walls lean outwards by 0.1 on each side.
        b.taperedBox(vec3(0, 0.6f, 0), vec3(1.8f, 1.1f, 1.1f), vec2(2.0f, 1.3f), vec2(0),
                     B::all(world(wGreen)));
        b.box(vec3(0, 1.2f, 0), vec3(2.05f, 0.08f, 1.35f), world(wBlack));
    });
    destructible(out, "Fence", [](MeshBuilder& b) {
        for (float x : {-1.4f, -0.7f, 0.0f, 0.7f, 1.4f}) {
            b.box(vec3(x, 0.5f, 0), vec3(0.1f, 1.0f, 0.1f), world(wWhite));
        }
        // Rails are 0.06 deep against the pickets' 0.1, which keeps their faces from lying in the
        // same plane.
        for (float y : {0.35f, 0.8f}) {
            b.box(vec3(0, y, 0), vec3(3.0f, 0.12f, 0.06f), world(wWhite));
        }
    });
    destructible(out, "Barrier", [](MeshBuilder& b) {
        b.box(vec3(0, 0.75f, 0), vec3(2.4f, 0.35f, 0.1f), world(wHazard));
        for (float x : {-1.0f, 1.0f}) {
            b.box(vec3(x, 0.4f, 0), vec3(0.1f, 0.8f, 0.6f), world(wWhite));
        }
    });

    // The charge strapped to a building: sticks of dynamite and a timer box.
    {
        Prop p("Destructible_C4");
        MeshBuilder b = p.builder();
        b.box(vec3(0, 0.45f, 0), vec3(0.9f, 0.9f, 0.35f),
              B{world(wRed), world(wRed), world(wC4), world(wC4), world(wRed), world(wRed)});
        // Spans z = 0.16 to 0.24 while the charge's front is at 0.175, so the timer is partly sunk
        // into it.
        b.box(vec3(0, 0.45f, 0.2f), vec3(0.4f, 0.3f, 0.08f), world(wBlack));
        p.finish(b);
        saveTemplate(out, "Prefabs/Destructibles/Destructible_C4", p.doc);
    }

    // Loose physics objects.
    {
        Prop p("Object_BeachBall");
        MeshBuilder b = p.builder();
        b.sphere(vec3(0, 0.8f, 0), vec3(0.8f), 6, 12, world(wBeachBall));
        p.finish(b);
        // Same centre and radius as the drawn ball; change them together.
        p.doc.addComponent(p.root, "SphereCollider",
                           {{"center", vec3Json(vec3(0, 0.8f, 0))}, {"radius", 0.8f}});
        p.doc.addComponent(p.root, "RigidBody",
                           {{"mass", 20.0f}, {"angularDrag", 0.5f}, {"drag", 0.1f}});
        saveTemplate(out, "Object_BeachBall", p.doc);
    }
    {
        Prop p("Object_TyreStack");
        MeshBuilder b = p.builder();
        // Tyres are 0.28 high at a pitch of 0.3, leaving a 0.02 groove between them. All four
        // share one mesh, one collider and one body, so the stack moves as a single piece.
        for (int k = 0; k < 4; ++k) {
            b.cylinder(vec3(0, 0.15f + 0.3f * k, 0), 1, 0.45f, 0.28f, 12, world(wTyreStack),
                       world(wBlack));
        }
        p.finish(b);
        p.doc.addComponent(
            p.root, "BoxCollider",
            {{"center", vec3Json(vec3(0, 0.6f, 0))}, {"size", vec3Json(vec3(0.9f, 1.2f, 0.9f))}});
        p.doc.addComponent(p.root, "RigidBody", {{"mass", 80.0f}});
        saveTemplate(out, "Object_TyreStack", p.doc);
    }
    {
        // A boom barrier on a post: it swings up when hit (rotation about z only).
        Prop p("Object_BoomGate");
        MeshBuilder b = p.builder();
        // Centred at x = 3 and 6 long, so the boom starts at the root's origin and extends along
        // +x.
        b.box(vec3(3.0f, 1.0f, 0), vec3(6.0f, 0.15f, 0.15f), world(wHazard));
        p.finish(b);
        // The post is a child node with its own builder, since finish has already given the root
        // its mesh. The box collider below covers the boom alone.
        int post = p.doc.addNode("BoomGatePost", p.root);
        MeshBuilder pb = partBuilder(vec3(0), p.mat);
        pb.box(vec3(0, 0.55f, 0), vec3(0.3f, 1.1f, 0.3f), world(wWhite));
        p.doc.setMesh(post, pb.build("BoomGatePost"));
        p.doc.addComponent(p.root, "BoxCollider",
                           {{"center", vec3Json(vec3(3.0f, 1.0f, 0))},
                            {"size", vec3Json(vec3(6.0f, 0.2f, 0.2f))}});
        // Bits 1 to 5 are set, 62 in all, which leaves only the rotation about z free.
        uint32_t frozen = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5);
        p.doc.addComponent(p.root, "RigidBody",
                           {{"mass", 30.0f}, {"constraints", frozen}, {"angularDrag", 2.0f}});
        saveTemplate(out, "Object_BoomGate", p.doc);
    }

    // Concrete debris: small chunks the shells and falling buildings scatter.
    {
        // Prop is not used because this root carries no mesh: each of the ten pieces is a child
        // node with its own.
        Document doc;
        int root = doc.addNode("BuildingDebris_Concrete_Prefab");
        int mat = worldMaterial(doc);
        // The fixed seed keeps the sizes the same from run to run. Each piece takes one draw, so
        // an extra draw in the loop would alter the pieces after it.
        Rng rng(4100);
        for (int i = 0; i < 10; ++i) {
            std::string name = "ConcretePiece" + std::to_string(i + 1);
            int n = doc.addNode(name, root);
            MeshBuilder b = partBuilder(vec3(0), mat);
            float s = rng.uniform(0.25f, 0.55f);
            // All proportions follow s: at 0.5 the base is 0.5 by 0.45, the height 0.35, and the
            // top 0.3 by 0.25, shifted 0.05 along x. The chunk is centred on its node rather than
            // standing on it. Pieces 1, 4, 7 and 10 get rubble, the others concrete.
            b.taperedBox(vec3(0), vec3(s, s * 0.7f, s * 0.9f), vec2(s * 0.6f, s * 0.5f),
                         vec2(s * 0.1f, 0), B::all(world(i % 3 ? wConcrete : wRubble)));
            doc.setMesh(n, b.build(name));
        }
        saveTemplate(out, "BuildingDebris_Concrete_Prefab", doc);
    }
}

} // namespace gen
