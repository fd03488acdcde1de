#include "Varnel/plugin/src/VarnelPlugin/UI/Trackball/Trackball.h"

#include <algorithm>
#include <cmath>

namespace UI {
namespace Trackball {

namespace {

struct DragState {
  float r = 0.0f;
  int64_t ox = 0, oy = 0;
  float sx = 0.0f, sy = 0.0f, sz = 0.0f;
  float tx = 0.0f, ty = 0.0f, tz = 0.0f;
};

DragState& State() {
  static DragState state;
  return state;
}

// The height of (dx, dy) on the sphere; 0 outside its outline.
float Lift(const DragState& s, float dx, float dy) {
  const float d2 = dx * dx + dy * dy;
  const float r2 = s.r * s.r;
  return d2 <= r2 ? std::sqrt(r2 - d2) : 0.0f;
}

bool Finite(float v) { return std::isfinite(v); }

void SetIdentity(AxisAngle& b) { b = AxisAngle(); }

struct Quaternion {
  float w, x, y, z;
};

// Half angle in single precision, cosine and sine in double. A rotation
// without an axis (zero length) or with a non-finite part turns nothing.
Quaternion ToQuaternion(const AxisAngle& r) {
  const bool usable = Finite(r.angle) && Finite(r.x) && Finite(r.y) && Finite(r.z) &&
                      (r.x != 0.0f || r.y != 0.0f || r.z != 0.0f);
  if (!usable) return {1.0f, 0.0f, 0.0f, 0.0f};
  const float half = r.angle * 0.5f;
  const float s = float(std::sin(double(half)));
  return {float(std::cos(double(half))), s * r.x, s * r.y, s * r.z};
}

}  // namespace

void beginDrag(int64_t x, int64_t y, int64_t left, int64_t top, int64_t width, int64_t height) {
  DragState& s = State();
  s.r = 0.5f * float(std::min(width, height));
  s.ox = int64_t(double(left) + 0.5 * double(width));
  s.oy = int64_t(double(top) + 0.5 * double(height));
  s.sx = float(x - s.ox);
  s.sy = float(y - s.oy);
  s.sz = Lift(s, s.sx, s.sy);
}

void dragTo(int64_t x, int64_t y, AxisAngle& out) {
  DragState& s = State();
  s.tx = float(x - s.ox);
  s.ty = float(y - s.oy);
  if (std::fabs(s.tx - s.sx) < 0.001f && std::fabs(s.ty - s.sy) < 0.001f) return;
  s.tz = Lift(s, s.tx, s.ty);

  const float nx = s.sy * s.tz - s.sz * s.ty;
  const float ny = s.sz * s.tx - s.sx * s.tz;
  const float nz = s.sx * s.ty - s.sy * s.tx;
  const float n = std::sqrt(nx * nx + ny * ny + nz * nz);
  const float ls = std::sqrt(s.sx * s.sx + s.sy * s.sy + s.sz * s.sz);
  const float lt = std::sqrt(s.tx * s.tx + s.ty * s.ty + s.tz * s.tz);
  const float lengths = ls * lt;
  // Parallel or zero-length vectors carry no rotation; coordinates so large
  // that their squares overflow carry none either.
  if (!(n > 0.0f) || !(lengths > 0.0f) || !Finite(n) || !Finite(lengths)) return;

  const float sine = n / lengths;
  const float cosine = (s.sx * s.tx + s.sy * s.ty + s.sz * s.tz) / lengths;
  AxisAngle r;
  r.angle = float(std::atan2(double(sine), double(cosine)));
  r.x = nx / n;
  r.y = ny / n;
  r.z = nz / n;
  if (!Finite(r.angle) || !Finite(r.x) || !Finite(r.y) || !Finite(r.z)) return;
  out = r;
}

void compose(const AxisAngle& a, AxisAngle& b) {
  const Quaternion qa = ToQuaternion(a), qb = ToQuaternion(b);
  const float aw = qa.w, ax = qa.x, ay = qa.y, az = qa.z;
  const float bw = qb.w, bx = qb.x, by = qb.y, bz = qb.z;

  const float w = aw * bw - ax * bx - ay * by - az * bz;
  const float x = aw * bx + ax * bw + ay * bz - az * by;
  const float y = aw * by - ax * bz + ay * bw + az * bx;
  const float z = aw * bz + ax * by - ay * bx + az * bw;

  // No turn, or a full turn: w within 1e-7 of ±1, or carried past it by
  // rounding (where acos has no value); near -1 the axis is lost in rounding.
  const bool noTurn = !(std::fabs(double(w)) < 1.0 - 1e-7);
  const float length = std::sqrt(x * x + y * y + z * z);
  // A vector part this short is rounding left over when a rotation meets its
  // inverse: no axis. (A true rotation this small has w = 1 in float.)
  if (noTurn || !(length > 1e-6f) || !Finite(w) || !Finite(length)) {
    SetIdentity(b);
    return;
  }
  const float theta = float(std::acos(double(w)));
  AxisAngle r;
  r.angle = 2.0f * theta;
  // For a unit quaternion |v| is sin θ; dividing by |v| keeps the axis unit
  // where w's rounding makes sin θ drift from it.
  r.x = x / length;
  r.y = y / length;
  r.z = z / length;
  if (!Finite(r.x) || !Finite(r.y) || !Finite(r.z)) {
    SetIdentity(b);
    return;
  }
  b = r;
}

}  // namespace Trackball
}  // namespace UI
