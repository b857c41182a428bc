// Pick-ups and coins: billboards the game turns to the camera every frame
// (camera rotation x Euler(-90, 180, 0)), so each picture lies in the local
// x-z plane and faces local -y, with local +z up the screen and +x to its left.
// The blob shadow lies in the local x-y plane and faces +z, the direction the
// game points along the ground's normal.
#include "Build.h"
#include "Cars.h"
#include "Content.h"
#include "Output.h"
#include "Textures.h"

#include <string>

namespace gen {
namespace {

int spriteMaterial(Document& doc, const std::string& name, const std::string& tex) {
    GltfMaterial m;
    m.name = name;
    m.texture = doc.addTexture(tex, texturePng(tex));
    m.alphaMode = "BLEND";
    m.doubleSided = true;
    m.extras = {{"shader", "Unlit"}, {"blend", "Alpha"}, {"textures", {{"_MainTex", tex}}}};
    return doc.addMaterial(m);
}

void billboard(Output& out, const std::string& resource, const std::string& matName,
               const std::string& tex, float size) {
    Document doc;
    std::string leaf = resource.substr(resource.find_last_of('/') + 1);
    int root = doc.addNode(leaf);
    int mat = spriteMaterial(doc, matName, tex);
    MeshBuilder b = partBuilder(vec3(0), mat);
    float h = size * 0.5f;
    b.quad(vec3(h, 0, h), vec3(-h, 0, h), vec3(-h, 0, -h), vec3(h, 0, -h), UvRect{});
    doc.setMesh(root, b.build(leaf));
    saveTemplate(out, resource, doc);
}

} // namespace

void generatePickUps(Output& out) {
    const char* kinds[] = {
        "ScoreMultiplierx2", "ScoreMultiplierx4", "InstantNitro",     "Shield",
        "TimeBonus",         "QuadDamage",        "InstantExplosion", "CashBonus",
        "CashBonusBig",      "DetonatorUpgrade",  "ExplosionTrigger", "ExplosionTriggerLocked",
        "SecretCrate",       "HiddenPackage"};
    for (const char* k : kinds) {
        std::string kind = k;
        billboard(out, "PickUp_" + kind, "PickUp" + kind + "_Material",
                  "Textures/PickUps/" + kind + "_Texture",
                  kind == "SecretCrate" || kind.find("ExplosionTrigger") == 0 ? 2.2f : 1.8f);
    }
    billboard(out, "PickUp_Coin", "PickUpsCoin_Material", "Textures/CoinFrame1_Texture", 1.1f);
    {
        Document doc;
        int root = doc.addNode("PickUp_Shadow");
        int mat = spriteMaterial(doc, "PickUpShadow_Material", "Textures/PickUps/Shadow_Texture");
        MeshBuilder b = partBuilder(vec3(0), mat);
        const float h = 0.9f;
        b.quad(vec3(h, h, 0), vec3(-h, h, 0), vec3(-h, -h, 0), vec3(h, -h, 0), UvRect{});
        doc.setMesh(root, b.build("PickUp_Shadow"));
        saveTemplate(out, "PickUp_Shadow", doc);
    }
}

} // namespace gen
