// Maths types and helpers with the engine's conventions: left-handed, Y up,
// +Z forward, degrees in the API, Euler order Z then X then Y.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float rr, float gg, float bb, float aa = 1.0f) : r(rr), g(gg), b(bb), a(aa) {}
    bool operator==(const Color&) const = default;
};

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

inline Quat identityQuat() {
    return Quat(1, 0, 0, 0);
}

// Rotation of `degrees` about `axis` (normalised here).
Quat angleAxis(float degrees, Vec3 axis);
// q = qY(y) * qX(x) * qZ(z): Z applied first, then X, then Y.
Quat euler(float x, float y, float z);
inline Quat euler(Vec3 e) {
    return euler(e.x, e.y, e.z);
}
// Read-back in [0, 360): x from asin(-R12), y = atan2(R02, R22), z = atan2(R10, R11); z = 0 at
// gimbal lock.
Vec3 eulerAngles(const Quat& q);
// right = normalise(up x f), up' = f x right; shortest arc from +Z when f is parallel to up; zero f
// gives identity.
Quat lookRotation(Vec3 forward, Vec3 up = Vec3(0, 1, 0));
Quat fromToRotation(Vec3 from, Vec3 to);
Quat slerp(const Quat& a, const Quat& b, float t);
Quat lerp(const Quat& a, const Quat& b, float t);
// Angle between two rotations in degrees.
float angle(const Quat& a, const Quat& b);
Quat inverse(const Quat& q);

// Length <= 1e-5 normalises to zero.
Vec3 normalize(Vec3 v);
float length(Vec3 v);
float sqrLength(Vec3 v);
float distance(Vec3 a, Vec3 b);
float dot(Vec3 a, Vec3 b);
Vec3 cross(Vec3 a, Vec3 b);
// Degrees in [0, 180]; 0 when either vector is zero.
float angle(Vec3 a, Vec3 b);
Vec3 lerp(Vec3 a, Vec3 b, float t);
// Direction along the great circle, length linearly.
Vec3 slerp(Vec3 a, Vec3 b, float t);
Vec3 clampLength(Vec3 v, float maxLength);
Vec3 project(Vec3 v, Vec3 onNormal);
Vec3 projectOnPlane(Vec3 v, Vec3 planeNormal);

inline float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
inline float lerp(float a, float b, float t) {
    return a + (b - a) * clamp01(t);
}
inline float lerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}
inline float inverseLerp(float a, float b, float v) {
    return a == b ? 0.0f : clamp01((v - a) / (b - a));
}
float moveTowards(float current, float target, float maxDelta);
float smoothStep(float from, float to, float t);
Color lerp(const Color& a, const Color& b, float t);

// An axis-aligned box: centre and half-size.
struct Bounds {
    Vec3 center{0};
    Vec3 extents{0};
    Bounds() = default;
    Bounds(Vec3 c, Vec3 size) : center(c), extents(size * 0.5f) {}
    Vec3 size() const { return extents * 2.0f; }
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    void setMinMax(Vec3 lo, Vec3 hi);
    void encapsulate(Vec3 point);
    void encapsulate(const Bounds& other);
    bool contains(Vec3 point) const;
    bool intersects(const Bounds& other) const;
};

// TRS matrix (scale first, then rotation, then translation).
Mat4 trs(Vec3 position, const Quat& rotation, Vec3 scale);

} // namespace engine
