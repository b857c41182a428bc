/*
 * Implements vector, quaternion, box and matrix helpers on top of glm, with angles in degrees at
 * the interface and radians inside. The free functions keep no state. Several build on normalize,
 * which returns an exact zero vector for very short input, so callers can test sqrLength against 0
 * and take a fallback. Blends clamp t to 0..1, and cosines are kept within the range of acos so
 * that rounding cannot yield NaN.
 */
#include "engine/core/Math.h"

namespace engine {

// A quaternion holds the half angle: 90 degrees about Y gives w = cos 45 and y = sin 45, both
// about 0.707.
Quat angleAxis(float degrees, Vec3 axis) {
    Vec3 n = normalize(axis);
    float half = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(half);
    return Quat(std::cos(half), n.x * s, n.y * s, n.z * s);
}

Quat euler(float x, float y, float z) {
    Quat qx = angleAxis(x, Vec3(1, 0, 0));
    Quat qy = angleAxis(y, Vec3(0, 1, 0));
    Quat qz = angleAxis(z, Vec3(0, 0, 1));
    return qy * qx * qz;
}

namespace {
float wrap360(float a) {
    // fmod keeps the sign of a, so -30 stays -30 and becomes 330 below.
    float r = std::fmod(a, 360.0f);
    if (r < 0) {
        r += 360.0f;
    }
    // A tiny negative such as -1e-9 plus 360 rounds to exactly 360 in float and must become 0.
    if (r >= 360.0f) {
        r -= 360.0f;
    }
    return r;
}
} // namespace

Vec3 eulerAngles(const Quat& qIn) {
    Quat q = glm::normalize(qIn);
    glm::mat3 m = glm::mat3_cast(q); // column-major: m[col][row]
    auto R = [&](int row, int col) { return m[col][row]; };
    float sx = std::clamp(-R(1, 2), -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    // Near x = 90 or -90 degrees the atan2 arguments shrink towards zero and no longer tell yaw
    // from roll. The limit lies about 0.26 degrees from the pole.
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(R(0, 2), R(2, 2));
        z = std::atan2(R(1, 0), R(1, 1));
    } else {
        // Gimbal lock: roll folds into yaw.
        z = 0;
        y = std::atan2(-R(2, 0), R(0, 0));
    }
    return Vec3(wrap360(x * kRad2Deg), wrap360(y * kRad2Deg), wrap360(z * kRad2Deg));
}

Quat fromToRotation(Vec3 from, Vec3 to) {
    Vec3 a = normalize(from);
    Vec3 b = normalize(to);
    if (sqrLength(a) == 0 || sqrLength(b) == 0) {
        return identityQuat();
    }
    float d = std::clamp(glm::dot(a, b), -1.0f, 1.0f);
    if (d > 0.999999f) {
        return identityQuat();
    }
    // Opposite directions leave the cross product near zero, so any axis at right angles to a will
    // do. It is built from X, or from Y when a lies along X.
    if (d < -0.999999f) {
        Vec3 axis = glm::cross(Vec3(1, 0, 0), a);
        if (sqrLength(axis) < 1e-6f) {
            axis = glm::cross(Vec3(0, 1, 0), a);
        }
        return angleAxis(180.0f, axis);
    }
    Vec3 c = glm::cross(a, b);
    // (1 + cos, sin) is a multiple of (cos half, sin half), so normalising gives the half angle.
    // At 90 degrees (1, 1) becomes (0.707, 0.707), a half angle of 45.
    Quat q(1 + d, c.x, c.y, c.z);
    return glm::normalize(q);
}

Quat lookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = normalize(forward);
    if (sqrLength(f) == 0) {
        return identityQuat();
    }
    Vec3 r = glm::cross(up, f);
    // The cross product vanishes when forward is parallel to up, or when up is zero.
    if (glm::length(r) <= 1e-5f) {
        return fromToRotation(Vec3(0, 0, 1), f);
    }
    r = glm::normalize(r);
    Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f); // columns: right, up, forward
    return glm::normalize(glm::quat_cast(m));
}

Quat slerp(const Quat& a, const Quat& b, float t) {
    t = clamp01(t);
    Quat bb = b;
    float d = glm::dot(a, b);
    // b and -b are the same rotation; the sign with a non-negative dot takes the shorter way
    // round.
    if (d < 0) {
        bb = -b;
        d = -d;
    }
    // sin(th) nears zero here and the divisions below would lose precision, so a normalised
    // straight blend is used. This also keeps a d above 1 out of acos.
    if (d > 0.9995f) {
        return glm::normalize(Quat(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t,
                                   a.y + (bb.y - a.y) * t, a.z + (bb.z - a.z) * t));
    }
    float th = std::acos(d);
    float s = std::sin(th);
    float wa = std::sin((1 - t) * th) / s;
    float wb = std::sin(t * th) / s;
    return Quat(a.w * wa + bb.w * wb, a.x * wa + bb.x * wb, a.y * wa + bb.y * wb,
                a.z * wa + bb.z * wb);
}

Quat lerp(const Quat& a, const Quat& b, float t) {
    t = clamp01(t);
    Quat bb = glm::dot(a, b) < 0 ? -b : b;
    return glm::normalize(Quat(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t,
                               a.y + (bb.y - a.y) * t, a.z + (bb.z - a.z) * t));
}

float angle(const Quat& a, const Quat& b) {
    // abs treats q and -q as one rotation, which holds the result to 0..180.
    float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    return 2.0f * std::acos(d) * kRad2Deg;
}

Quat inverse(const Quat& q) {
    return glm::inverse(q);
}

float length(Vec3 v) {
    return glm::length(v);
}
float sqrLength(Vec3 v) {
    return glm::dot(v, v);
}
float distance(Vec3 a, Vec3 b) {
    return glm::length(a - b);
}
float dot(Vec3 a, Vec3 b) {
    return glm::dot(a, b);
}
Vec3 cross(Vec3 a, Vec3 b) {
    return glm::cross(a, b);
}

Vec3 normalize(Vec3 v) {
    float l = glm::length(v);
    if (l <= 1e-5f) {
        return Vec3(0);
    }
    return v / l;
}

float angle(Vec3 a, Vec3 b) {
    Vec3 na = normalize(a);
    Vec3 nb = normalize(b);
    if (sqrLength(na) == 0 || sqrLength(nb) == 0) {
        return 0;
    }
    return std::acos(std::clamp(glm::dot(na, nb), -1.0f, 1.0f)) * kRad2Deg;
}

Vec3 lerp(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * clamp01(t);
}

Vec3 slerp(Vec3 a, Vec3 b, float t) {
    t = clamp01(t);
    float la = glm::length(a);
    float lb = glm::length(b);
    Vec3 na = normalize(a);
    Vec3 nb = normalize(b);
    if (sqrLength(na) == 0 || sqrLength(nb) == 0) {
        return lerp(a, b, t);
    }
    float d = std::clamp(glm::dot(na, nb), -1.0f, 1.0f);
    float th = std::acos(d);
    Vec3 dir;
    if (th < 1e-4f) {
        dir = normalize(lerp(na, nb, t));
    } else if (th > kPi - 1e-4f) {
        // Opposite vectors have no single great circle, so an axis at right angles to na is picked
        // and na turns t * 180 degrees about it.
        Vec3 axis = normalize(glm::cross(na, Vec3(0, 1, 0)));
        if (sqrLength(axis) == 0) {
            axis = normalize(glm::cross(na, Vec3(1, 0, 0)));
        }
        dir = angleAxis(t * 180.0f, axis) * na;
    } else {
        float s = std::sin(th);
        dir = na * (std::sin((1 - t) * th) / s) + nb * (std::sin(t * th) / s);
    }
    return dir * (la + (lb - la) * t);
}

Vec3 clampLength(Vec3 v, float maxLength) {
    float l = glm::length(v);
    if (l > maxLength && l > 0) {
        return v * (maxLength / l);
    }
    return v;
}

Vec3 project(Vec3 v, Vec3 n) {
    float d = glm::dot(n, n);
    if (d < 1e-12f) {
        return Vec3(0);
    }
    // Dividing by dot(n, n) lets n have any length: v = (3, 4, 0) on n = (2, 0, 0) gives n * 6 / 4
    // = (3, 0, 0).
    return n * (glm::dot(v, n) / d);
}

Vec3 projectOnPlane(Vec3 v, Vec3 n) {
    return v - project(v, n);
}

float moveTowards(float current, float target, float maxDelta) {
    // Returning target itself avoids overshoot: from 9 towards 10 by 3 gives exactly 10.
    if (std::abs(target - current) <= maxDelta) {
        return target;
    }
    return current + (target > current ? maxDelta : -maxDelta);
}

float smoothStep(float from, float to, float t) {
    t = clamp01(t);
    // The curve is flat at both ends: t = 0.25 becomes 0.15625.
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

Color lerp(const Color& a, const Color& b, float t) {
    t = clamp01(t);
    return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                 a.a + (b.a - a.a) * t);
}

void Bounds::setMinMax(Vec3 lo, Vec3 hi) {
    center = (lo + hi) * 0.5f;
    extents = (hi - lo) * 0.5f;
}

void Bounds::encapsulate(Vec3 p) {
    // Grows from the current box, so a default Bounds, a point at the origin, keeps the origin
    // inside.
    setMinMax(glm::min(min(), p), glm::max(max(), p));
}

void Bounds::encapsulate(const Bounds& o) {
    encapsulate(o.min());
    encapsulate(o.max());
}

bool Bounds::contains(Vec3 p) const {
    Vec3 lo = min(), hi = max();
    return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
}

bool Bounds::intersects(const Bounds& o) const {
    Vec3 a0 = min(), a1 = max(), b0 = o.min(), b1 = o.max();
    // Boxes that only touch count as intersecting.
    return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z &&
           a1.z >= b0.z;
}

Mat4 trs(Vec3 p, const Quat& r, Vec3 s) {
    Mat4 m = glm::mat4_cast(r);
    // Scaling the columns equals rotation * scale, so the scale acts along the local axes.
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = Vec4(p, 1.0f);
    return m;
}

} // namespace engine
