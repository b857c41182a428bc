// GLSL ES 3.00 sources of the renderer's programs (private to engine/render).
#pragma once

namespace engine::gl {

// sRGB curves for the shaders (display values in, display values out).
inline constexpr const char* kColorSpace = R"(
vec3 toLinear(vec3 c) {
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(0.04045, c));
}
vec3 toDisplay(vec3 c) {
    c = max(c, 0.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));
}
)";

// Calls toLinear but doesn't declare it, so kColorSpace must stand before this text in the
// compiled source. aModel fills locations 5 to 8, one per column. Example for the normals: a scale
// of (2, 1, 1) gives cof a diagonal of (1, 2, 2), so normal (1, 1, 0) becomes (1, 2, 0) and still
// stands upright on the stretched surface. Its length is no longer 1, so the fragment stage has to
// normalise it. vDepth is view-space z, which the fog reads as distance, so uView must give points
// ahead of the camera a positive z.
inline constexpr const char* kVertexShader = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aTangent;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec2 aUv;
layout(location = 5) in mat4 aModel; // per instance
uniform mat4 uViewProj;
uniform mat4 uView;
out vec3 vWorldPos;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;
out float vDepth;
void main() {
    vec4 wp = aModel * vec4(aPos, 1.0);
    vWorldPos = wp.xyz;
    // The cofactor matrix is the inverse transpose times the determinant: normals
    // stay right under any scale, and the sign keeps mirrored copies facing out.
    mat3 m = mat3(aModel);
    mat3 cof = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    vNormal = cof * aNormal * sign(dot(m[0], cof[0]));
    // Vertex colours are display colours.
    vColor = vec4(toLinear(aColor.rgb), aColor.a);
    vUv = aUv;
    vDepth = (uView * wp).z;
    gl_Position = uViewProj * wp;
}
)";

// BODY uses n and v, which are declared only under LIT, so BODY needs LIT defined too. toDisplay
// must come from kColorSpace placed ahead, and since its floats have no default precision in a
// fragment shader, one must be set before it. uSunDir is the way the light travels, unit length.
// Point light example: at a fifth of the range q is 0.2, window 0.96, att 0.92 / 2 = 0.46; at the
// full range it is 0. Linear fog from 100 to 300 at depth 200 gives f = 0.5, half picture and half
// fog.
inline constexpr const char* kFragmentShader = R"(
precision highp float;
in vec3 vWorldPos;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;
in float vDepth;
out vec4 fragColor;
uniform sampler2D uMainTex;
uniform vec4 uMainST;
uniform vec4 uColor;
uniform vec3 uAmbient;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform int uPointCount;
uniform vec4 uPointPosRange[8];
uniform vec3 uPointColor[8];
uniform vec3 uFogColor; // display values
uniform vec4 uFog; // start, end, density, mode (0 off, 1 linear, 2 exp, 3 exp2)
uniform vec3 uCameraPos;
uniform float uSpecular;
uniform float uAdditive;
uniform vec3 uEmission;
uniform sampler2D uEmissionTex;
uniform vec4 uEmissionST;
#ifdef BODY
uniform sampler2D uDamageTex;
uniform vec4 uDamageST;
uniform samplerCube uCube;
uniform float uReflect;
#endif
void main() {
    vec4 base = texture(uMainTex, vUv * uMainST.xy + uMainST.zw) * uColor * vColor;
#ifdef BODY
    vec4 dmg = texture(uDamageTex, vUv * uDamageST.xy + uDamageST.zw);
    base.rgb = mix(base.rgb, dmg.rgb, dmg.a);
#endif
    vec3 col = base.rgb;
#ifdef LIT
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 v = normalize(uCameraPos - vWorldPos);
    vec3 light = uAmbient + uSunColor * max(dot(n, -uSunDir), 0.0);
    for (int i = 0; i < 8; ++i) {
        if (i >= uPointCount) break;
        vec3 d = uPointPosRange[i].xyz - vWorldPos;
        float dist = max(length(d), 1e-4);
        float q = dist / uPointPosRange[i].w;
        // Bright near the light and soon dim, reaching nothing at its range: a
        // strong light lights its spot, not everything within its range.
        float window = clamp(1.0 - q * q, 0.0, 1.0);
        float att = window * window / (1.0 + 25.0 * q * q);
        light += uPointColor[i] * att * max(dot(n, d / dist), 0.0);
    }
    col = base.rgb * light;
#endif
    // Emission is light of the surface's own (linear, as glTF gives it).
    if (uEmission != vec3(0.0)) {
        col += uEmission * texture(uEmissionTex, vUv * uEmissionST.xy + uEmissionST.zw).rgb;
    }
    // Light adds up in linear space; the picture is shown in display values.
    vec3 shown = toDisplay(col);
#ifdef LIT
    // The sun's highlight lies over the picture as it is seen: added in linear
    // values it would bleach the paint far beyond the highlight's tuned size.
    vec3 h = normalize(v - uSunDir);
    shown += toDisplay(uSunColor) * pow(max(dot(n, h), 0.0), 32.0) * uSpecular;
#endif
#ifdef BODY
    // The cube holds a drawn picture (display values): the reflection lies over the
    // paint as it is seen, so a body keeps its tuned shine.
    vec3 env = texture(uCube, reflect(-v, n)).rgb;
    float fres = uReflect * (0.3 + 0.7 * pow(1.0 - max(dot(n, v), 0.0), 3.0));
    shown = mix(shown, env, clamp(fres, 0.0, 1.0));
#endif
    float f = 1.0;
    float d = max(vDepth, 0.0);
    if (uFog.w == 1.0) f = clamp((uFog.y - d) / max(uFog.y - uFog.x, 1e-4), 0.0, 1.0);
    else if (uFog.w == 2.0) f = exp(-uFog.z * d);
    else if (uFog.w == 3.0) f = exp(-(uFog.z * d) * (uFog.z * d));
    // Additive effects fade to nothing in fog instead of to the fog colour. Fog lies
    // over the picture as it is seen, so a track's fog distances look as tuned.
    fragColor = vec4(mix(uFogColor * (1.0 - uAdditive), shown, f), base.a);
}
)";

// The immediate-mode pass: screen pixels, origin top left, texture x colour.
inline constexpr const char* kGuiVertexShader = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// The order matters: the texel goes back to display values first, then the tint multiplies it, so
// vColor has to hold display values as well. Example: a linear texel of 0.214 becomes about 0.5,
// and a tint of 0.5 makes it 0.25. Alpha skips the curve because it is coverage. toDisplay comes
// from kColorSpace, which has to be placed ahead of this text with a float precision already set.
inline constexpr const char* kGuiFragmentShader = R"(
precision mediump float;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
uniform sampler2D uTex;
void main() {
    // Pictures are sampled as sRGB (linear out); the interface works in display values.
    vec4 t = texture(uTex, vUv);
    fragColor = vec4(toDisplay(t.rgb), t.a) * vColor;
}
)";

// The finished 3D picture over the screen: one triangle covering it, sampled
// from the scene target (display values), with a light colour grade and a
// vignette.
inline constexpr const char* kPostVertexShader = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vUv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Sets no float precision, so the text placed ahead must. The luminance weights add up to 1, so
// greys pass the saturation step unchanged; its factor above 1 can push a channel outside 0 to 1,
// hence the clamp before the contrast curve, which only behaves in that range. The curve keeps 0,
// 0.5 and 1 and takes 0.25 to about 0.233. r is 1 in the corners at any aspect: at 16:9 the middle
// of the top edge has r 0.49 and stays untouched, the middle of a side 0.87 and dims to about
// 0.84.
inline constexpr const char* kPostFragmentShader = R"(
uniform sampler2D uScene;
uniform float uAspect;
in vec2 vUv;
out vec4 fragColor;
void main() {
    vec3 c = texture(uScene, vUv).rgb;
    // A little more colour and contrast: the fire reads warmer, the smoke denser.
    float l = dot(c, vec3(0.2126, 0.7152, 0.0722));
    c = mix(vec3(l), c, 1.12);
    c = clamp(c, 0.0, 1.0);
    c = mix(c, c * c * (3.0 - 2.0 * c), 0.18);
    // The corners fall off gently towards the frame.
    vec2 d = (vUv - 0.5) * vec2(uAspect, 1.0);
    float r = length(d) / length(vec2(uAspect, 1.0) * 0.5);
    c *= mix(1.0, 0.8, smoothstep(0.55, 1.0, r));
    fragColor = vec4(c, 1.0);
}
)";

} // namespace engine::gl
