// Effects: particle templates ("_PS") whose root carries a ParticleSystem and
// whose children add layers (fireball, sparks, flash); the detonator blasts
// with their "Burst" children; the visible shockwave, the scorch decal and the
// nuke's cloud. Cones point along the object's +z, so upward effects are
// pitched -90 and exhaust effects turned to face backwards.
#include "Build.h"
#include "Cars.h"
#include "Content.h"
#include "Output.h"
#include "Textures.h"

#include <string>
#include <vector>

namespace gen {
namespace {

const std::string kSmoke = "Materials/Particles/Smoke_Material";
const std::string kDust = "Materials/Particles/Dust_Material";
const std::string kFire = "Materials/Particles/Fire_Material";
const std::string kFlash = "Materials/Particles/Flash_Material";
const std::string kSpark = "Materials/Particles/Spark_Material";
const std::string kStar = "Materials/Particles/Star_Material";
const std::string kDebris = "Materials/Particles/Debris_Material";
const std::string kGlass = "Materials/Particles/Glass_Material";
const std::string kSplinter = "Materials/Particles/Splinter_Material";
const std::string kLeaf = "Materials/Particles/Leaf_Material";

ParticleDesc P(const std::string& mat, vec4 color, float life, float speed, float size) {
    ParticleDesc p;
    p.material = mat;
    p.startColor = color;
    p.startLifetime = life;
    p.startSpeed = speed;
    p.startSize = size;
    return p;
}

ParticleDesc burst(ParticleDesc p, int count, const std::string& shape = "Sphere",
                   float radius = 0.5f) {
    p.burst = count;
    p.shape = shape;
    p.shapeRadius = radius;
    return p;
}

ParticleDesc stream(ParticleDesc p, float rate, float duration, bool looping,
                    const std::string& shape = "Cone", float angle = 20) {
    p.rateOverTime = rate;
    p.duration = duration;
    p.looping = looping;
    p.shape = shape;
    p.coneAngle = angle;
    return p;
}

struct Layer {
    std::string name;
    ParticleDesc desc;
    vec3 offset{0};
};

const quat kUp = euler(-90, 0, 0);
const quat kBack = euler(0, 180, 0);

// Root system plus child layers, saved as `name`.
void effect(Output& out, const std::string& name, const ParticleDesc& root,
            const std::vector<Layer>& layers = {}, quat rotation = kUp) {
    Document doc;
    int r = doc.addNode(name, -1, vec3(0), rotation);
    doc.addComponent(r, "ParticleSystem", particleFields(root));
    for (const Layer& l : layers) {
        // "_PS" in the name: the car hands its body material to every child
        // renderer of its own whose name lacks it, layers of its exhaust too.
        int n = doc.addNode(l.name + "_PS", r, l.offset);
        doc.addComponent(n, "ParticleSystem", particleFields(l.desc));
    }
    saveTemplate(out, name, doc);
}

// A blast: lingering smoke on the root, fireball, sparks and a flash.
void blast(Output& out, const std::string& name, float scale, float duration) {
    ParticleDesc smoke =
        stream(P(kSmoke, {0.25f, 0.22f, 0.2f, 0.85f}, 2.2f, 2.5f * scale, 3.0f * scale), 25, 0.6f,
               false, "Hemisphere");
    smoke.duration = duration;
    smoke.rateOverTime = 40.0f / duration;
    smoke.gravityModifier = -0.08f;
    smoke.shapeRadius = scale;
    effect(
        out, name, smoke,
        // Additive: a chain sets off dozens of these at once, and at full strength
        // and count their fireballs burn the whole street white.
        {{"Fireball", burst(P(kFire, {1.0f, 0.55f, 0.15f, 0.45f}, 0.7f, 5 * scale, 3.2f * scale),
                            16, "Sphere", scale)},
         {"Sparks",
          [&] {
              ParticleDesc s = burst(P(kSpark, {1.0f, 0.85f, 0.4f, 1}, 0.8f, 16 * scale, 0.4f), 40,
                                     "Hemisphere", 0.3f);
              s.gravityModifier = 1.0f;
              return s;
          }()},
         {"Flash", burst(P(kFlash, {1.0f, 0.9f, 0.7f, 0.35f}, 0.2f, 0, 6 * scale), 1, "Point")}});
}

void ring(Document& doc, int node, float radius, float width, int mat) {
    MeshBuilder b = partBuilder(vec3(0), mat);
    const int seg = 32;
    for (int i = 0; i < seg; ++i) {
        float a0 = 6.2831853f * i / seg, a1 = 6.2831853f * (i + 1) / seg;
        vec3 o0(std::cos(a0) * radius, 0, std::sin(a0) * radius),
            o1(std::cos(a1) * radius, 0, std::sin(a1) * radius);
        vec3 i0 = o0 * ((radius - width) / radius), i1 = o1 * ((radius - width) / radius);
        float u0 = static_cast<float>(i) / seg, u1 = static_cast<float>(i + 1) / seg;
        // Facing up: clockwise seen from above.
        vec3 a = o0, bb = o1, c = i1, d = i0;
        if (glm::cross(bb - a, c - a).y < 0) {
            std::swap(a, bb);
            std::swap(c, d);
        }
        b.quad(a, bb, c, d, UvRect{u0, 0, u1, 1});
    }
    doc.setMesh(node, b.build(doc.nodes[static_cast<size_t>(node)].name));
}

int unlitMaterial(Document& doc, const std::string& name, const std::string& tex,
                  const std::string& blend) {
    GltfMaterial m;
    m.name = name;
    m.texture = doc.addTexture(tex, texturePng(tex));
    m.doubleSided = true;
    if (blend != "Opaque") {
        m.alphaMode = "BLEND";
    }
    m.extras = {{"shader", "Unlit"}, {"blend", blend}, {"textures", {{"_MainTex", tex}}}};
    return doc.addMaterial(m);
}

} // namespace

void generateEffects(Output& out) {
    blast(out, "Explosion_PS", 1.0f, 1.5f);
    blast(out, "TankShellExplosion_PS", 0.8f, 1.2f);
    blast(out, "BuildingExplosion_PS", 2.5f, 2.5f);

    effect(out, "CarFire_PS",
           // A street of burning wrecks overlaps: each fire burns at half strength.
           stream(P(kFire, {1.0f, 0.5f, 0.1f, 0.5f}, 0.8f, 2.5f, 1.6f), 35, 1, true, "Cone", 15),
           {{"FireSmoke",
             [] {
                 ParticleDesc s = stream(P(kSmoke, {0.15f, 0.13f, 0.12f, 0.7f}, 2.0f, 3.0f, 2.0f),
                                         10, 1, true, "Cone", 10);
                 s.gravityModifier = -0.05f;
                 return s;
             }(),
             vec3(0, 0, 0.8f)}});
    {
        ParticleDesc s =
            burst(P(kSpark, {1.0f, 0.8f, 0.3f, 1}, 0.4f, 8, 0.25f), 20, "Hemisphere", 0.1f);
        s.gravityModifier = 1.0f;
        s.duration = 0.5f;
        effect(out, "Spark_PS", s);
    }
    effect(
        out, "DamagedSmoke_PS",
        stream(P(kSmoke, {0.35f, 0.35f, 0.37f, 0.7f}, 1.6f, 1.8f, 1.0f), 15, 1, true, "Cone", 15));
    effect(out, "CarDebrisExplosion_PS",
           // Every flying part of a wreck carries one: thin, or a chain's parts burn white.
           stream(P(kFire, {1.0f, 0.5f, 0.15f, 0.5f}, 0.6f, 1.0f, 1.3f), 25, 3, true, "Sphere"),
           {{"DebrisSmoke", stream(P(kSmoke, {0.2f, 0.2f, 0.2f, 0.7f}, 1.5f, 1.0f, 1.5f), 30, 3,
                                   true, "Sphere")}});
    {
        ParticleDesc puff =
            burst(P(kSmoke, {0.55f, 0.55f, 0.58f, 0.6f}, 0.6f, 2.0f, 0.45f), 8, "Cone", 0.05f);
        puff.duration = 0.7f;
        effect(out, "ExhaustSmoke_PS", puff, {}, kBack);
    }
    {
        ParticleDesc n =
            stream(P(kFire, {0.45f, 0.65f, 1.0f, 1}, 0.15f, 6.0f, 0.5f), 80, 1, true, "Cone", 6);
        n.shapeRadius = 0.05f;
        effect(out, "Nitro_PS", n,
               {{"NitroCore",
                 stream(P(kFlash, {1, 1, 1, 1}, 0.08f, 4.0f, 0.3f), 60, 1, true, "Cone", 3)}},
               kBack);
    }
    {
        // The car sets the start size to 7-10 and up to 100 a second at a launch,
        // and the chase camera drives through what a launch leaves behind: each
        // puff starts as a tenth of that, spreads to a third and thins out, so a
        // burn-out is a haze round the tyres, not a white wall.
        ParticleDesc s = stream(P(kSmoke, {0.85f, 0.85f, 0.87f, 0.4f}, 1.0f, 1.2f, 1.3f), 25, 1,
                                true, "Cone", 35);
        s.sizeOverLifetime = {{0.0f, 0.1f}, {1.0f, 0.32f}};
        s.colorOverLifetime = {
            {0.0f, {1, 1, 1, 1}}, {0.5f, {1, 1, 1, 0.55f}}, {1.0f, {1, 1, 1, 0}}};
        s.gravityModifier = -0.05f;
        effect(out, "WheelSmoke_PS", s);
    }
    effect(out, "StarParticle_PS",
           burst(P(kStar, {1.0f, 0.9f, 0.3f, 1}, 0.6f, 4.0f, 0.45f), 12, "Sphere", 0.2f));
    for (int level = 1; level <= 5; ++level) {
        float s = 0.6f + 0.4f * level;
        ParticleDesc dust =
            // Brown-grey: a light dust this big reads as white fog over the street.
            burst(P(kDust, {0.6f, 0.55f, 0.47f, 0.7f}, 0.6f + 0.1f * level, 18 * s, 2.5f * s),
                  60 + 20 * level, "Hemisphere", 0.5f);
        effect(out, "DetonatorShockwave" + std::to_string(level) + "_PS", dust,
               {{"ShockFlash",
                 burst(P(kFlash, {1, 0.95f, 0.8f, 0.6f}, 0.25f, 0, 10 * s), 2, "Point")}});
    }
    // The detonator blasts: children named "Burst" follow the wreck's speed.
    for (int level = 1; level <= 5; ++level) {
        float s = 0.7f + 0.3f * level;
        Document doc;
        std::string name = "CarExplosionDetonator" + std::to_string(level);
        int root = doc.addNode(name, -1, vec3(0), kUp);
        doc.addComponent(
            root, "ParticleSystem",
            particleFields(burst(P(kFlash, {1, 0.9f, 0.7f, 0.6f}, 0.3f, 0, 8 * s), 2, "Point")));
        auto child = [&](const std::string& n, const ParticleDesc& d) {
            int c = doc.addNode(n, root);
            doc.addComponent(c, "ParticleSystem", particleFields(d));
        };
        // Additive like the blasts' fireballs, at the same half strength.
        child("FireBurst", stream(P(kFire, {1, 0.55f, 0.15f, 0.55f}, 0.8f, 4 * s, 2.5f * s), 80,
                                  1.5f, true, "Sphere"));
        child("SmokeBurst", stream(P(kSmoke, {0.2f, 0.18f, 0.17f, 0.8f}, 2.0f, 2 * s, 3 * s), 40,
                                   1.5f, true, "Sphere"));
        child("SparkBurst", [&] {
            ParticleDesc d = burst(P(kSpark, {1, 0.85f, 0.4f, 1}, 1.0f, 18 * s, 0.45f),
                                   30 + 10 * level, "Hemisphere", 0.3f);
            d.gravityModifier = 1;
            return d;
        }());
        saveTemplate(out, name, doc);
    }
    effect(out, "TankFire_PS",
           burst(P(kFire, {1, 0.7f, 0.3f, 1}, 0.25f, 8, 1.5f), 20, "Cone", 0.2f),
           {{"MuzzleSmoke",
             burst(P(kSmoke, {0.6f, 0.6f, 0.6f, 0.6f}, 1.2f, 3, 1.5f), 15, "Cone", 0.3f)}},
           quat(1, 0, 0, 0));
    effect(out, "TankShellTrail_PS",
           stream(P(kSmoke, {0.8f, 0.8f, 0.8f, 0.5f}, 0.8f, 0.3f, 0.5f), 60, 1, true, "Sphere"), {},
           quat(1, 0, 0, 0));
    effect(out, "DebrisDust_PS",
           burst(P(kDust, {0.75f, 0.7f, 0.6f, 0.8f}, 1.0f, 4, 1.6f), 20, "Hemisphere", 0.5f));
    effect(out, "BoeingEngineGlide_PS",
           stream(P(kFire, {0.6f, 0.75f, 1.0f, 0.9f}, 0.3f, 10, 1.2f), 70, 1, true, "Cone", 8), {},
           kBack);
    // Building collapse layers and prop effects named by the data.
    effect(out, "BuildingDust_PS",
           burst(P(kDust, {0.8f, 0.76f, 0.68f, 0.85f}, 2.5f, 6, 6), 40, "Hemisphere", 4));
    effect(out, "DebrisTrail_PS",
           stream(P(kDust, {0.7f, 0.68f, 0.62f, 0.7f}, 1.2f, 0.5f, 1.5f), 30, 1, true, "Sphere"),
           {}, quat(1, 0, 0, 0));
    effect(out, "DebrisImpact_PS",
           burst(P(kDust, {0.75f, 0.72f, 0.65f, 0.8f}, 0.9f, 3, 1.4f), 12, "Hemisphere", 0.3f));
    effect(out, "GlassShatter_PS", [] {
        ParticleDesc g = burst(P(kGlass, {0.75f, 0.9f, 1.0f, 0.9f}, 1.2f, 6, 0.3f), 40, "Box");
        g.boxSize = vec3(3, 2, 0.2f);
        g.gravityModifier = 1;
        return g;
    }());
    effect(out, "CrateBreak_PS",
           [] {
               ParticleDesc p =
                   burst(P(kSplinter, {0.8f, 0.55f, 0.3f, 1}, 1.0f, 6, 0.4f), 25, "Sphere", 0.5f);
               p.gravityModifier = 1;
               return p;
           }(),
           {{"CrateDust",
             burst(P(kDust, {0.8f, 0.7f, 0.55f, 0.6f}, 0.8f, 2, 1.2f), 8, "Sphere", 0.5f)}});
    effect(out, "HedgeLeaves_PS", [] {
        ParticleDesc p = burst(P(kLeaf, {0.3f, 0.7f, 0.25f, 1}, 1.4f, 4, 0.3f), 30, "Box");
        p.boxSize = vec3(3, 1, 1);
        p.gravityModifier = 0.3f;
        return p;
    }());
    effect(out, "PropHit_PS",
           burst(P(kDust, {0.8f, 0.78f, 0.72f, 0.7f}, 0.7f, 3, 1.0f), 10, "Hemisphere", 0.3f),
           {{"PropBits", [] {
                 ParticleDesc p =
                     burst(P(kDebris, {0.6f, 0.6f, 0.6f, 1}, 0.9f, 6, 0.25f), 12, "Sphere", 0.3f);
                 p.gravityModifier = 1;
                 return p;
             }()}});
    effect(out, "HydrantSpray_PS", [] {
        ParticleDesc p =
            stream(P(kDust, {0.75f, 0.85f, 1.0f, 0.7f}, 1.2f, 9, 0.6f), 80, 4, false, "Cone", 8);
        p.gravityModifier = 1;
        return p;
    }());

    // The visible shockwave: a flat ring the explosion scales up.
    {
        Document doc;
        int root = doc.addNode("Shockwave");
        int mat =
            unlitMaterial(doc, "Shockwave_Material", "Textures/Particles/Ring_Texture", "Alpha");
        ring(doc, root, 1.0f, 0.35f, mat);
        saveTemplate(out, "Shockwave", doc);
    }
    // The scorch mark left on the street, facing up.
    {
        Document doc;
        int root = doc.addNode("ExplosionDecal_Prefab");
        int mat = unlitMaterial(doc, "ExplosionDecal_Material", "Textures/ExplosionDecal_Texture",
                                "Alpha");
        MeshBuilder b = partBuilder(vec3(0), mat);
        const float h = 2.2f;
        b.quad(vec3(-h, 0.02f, h), vec3(h, 0.02f, h), vec3(h, 0.02f, -h), vec3(-h, 0.02f, -h),
               UvRect{});
        doc.setMesh(root, b.build("ExplosionDecal_Prefab"));
        saveTemplate(out, "ExplosionDecal_Prefab", doc);
    }
    // The nuke: a smoke stem and a burning cap whose pictures scroll.
    {
        Document doc;
        int root = doc.addNode("Nuke");
        int fireMat =
            unlitMaterial(doc, "NukeFire_Material", "Textures/NukeFire_Texture", "Opaque");
        int smokeMat =
            unlitMaterial(doc, "NukeSmoke_Material", "Textures/NukeSmoke_Texture", "Opaque");
        int smoke = doc.addNode("NukeSmoke", root);
        MeshBuilder s = partBuilder(vec3(0), smokeMat);
        s.cylinder(vec3(0, 30, 0), 1, 14, 60, 16, UvRect{0, 0, 4, 3}, UvRect{0, 0, 1, 1}, 7);
        s.sphere(vec3(0, 4, 0), vec3(30, 8, 30), 4, 16, UvRect{0, 0, 3, 1});
        doc.setMesh(smoke, s.build("NukeSmoke"));
        int fire = doc.addNode("NukeFire", root);
        MeshBuilder f = partBuilder(vec3(0), fireMat);
        f.sphere(vec3(0, 68, 0), vec3(34, 20, 34), 6, 18, UvRect{0, 0, 3, 2});
        f.cylinder(vec3(0, 56, 0), 1, 26, 6, 18, UvRect{0, 0, 4, 1}, UvRect{0, 0, 1, 1}, 30);
        doc.setMesh(fire, f.build("NukeFire"));
        saveTemplate(out, "Nuke", doc);
    }
}

} // namespace gen
