#include "engine/path/bezier_curve.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr float kTinySquared = 1e-12f;  // squared lengths below this have no direction
constexpr float kSampleSpacing = 0.25f;  // arc-length table: about one sample per quarter unit
constexpr int kMinSamples = 16;
constexpr int kMaxSamples = 512;

Vec3 Normalized(const Vec3& v) {
  const float l2 = glm::dot(v, v);
  return l2 > kTinySquared ? v / std::sqrt(l2) : Vec3(0.0f);
}

Vec3 Point(const BezierCurve::Segment& s, float t) {
  const float u = 1.0f - t;
  return (u * u * u) * s[0] + (3.0f * u * u * t) * s[1] + (3.0f * u * t * t) * s[2] + (t * t * t) * s[3];
}

Vec3 Derivative(const BezierCurve::Segment& s, float t) {
  const float u = 1.0f - t;
  return (3.0f * u * u) * (s[1] - s[0]) + (6.0f * u * t) * (s[2] - s[1]) + (3.0f * t * t) * (s[3] - s[2]);
}

}  // namespace

Quat LookRotation(const Vec3& forwardIn) {
  const float l2 = glm::dot(forwardIn, forwardIn);
  if (!(l2 > kTinySquared)) return kIdentity;
  const Vec3 f = forwardIn / std::sqrt(l2);
  // A yaw about world y, then a pitch about the rig's x: no roll, so right stays level. Built
  // from half-angle identities rather than a matrix; this runs for every follower every step.
  const float h = std::sqrt(f.x * f.x + f.z * f.z);  // cosine of the pitch, 0 .. 1
  float cy = 1.0f, sy = 0.0f;                          // cosine and sine of half the yaw
  if (h > 1e-6f) {
    const float cosYaw = f.z / h, sinYaw = f.x / h;
    // Each branch takes the square root where it is well conditioned.
    if (cosYaw >= 0.0f) {
      cy = std::sqrt(0.5f * (1.0f + cosYaw));
      sy = sinYaw / (2.0f * cy);
    } else {
      sy = std::copysign(std::sqrt(0.5f * (1.0f - cosYaw)), sinYaw);
      cy = sinYaw / (2.0f * sy);
    }
  }
  const float cp = std::sqrt(0.5f * (1.0f + h));
  const float sp = -f.y / (2.0f * cp);  // pitching up is a negative turn about x
  return Quat(cy * cp, cy * sp, sy * cp, -sy * sp);  // (w, x, y, z); w >= 0
}

std::size_t BezierCurve::SegmentCountFor(std::size_t anchors, bool closed) {
  if (anchors < 2) return 0;
  return closed ? anchors : anchors - 1;
}

std::vector<Vec3> BezierCurve::SmoothControls(std::span<const Vec3> a, bool closed) {
  const std::size_t n = a.size();
  const std::size_t segments = SegmentCountFor(n, closed);
  std::vector<Vec3> out;
  if (segments == 0) return out;

  std::vector<Vec3> dir(n);
  for (std::size_t i = 0; i < n; ++i) {
    const bool hasPrev = i > 0 || closed;
    const bool hasNext = i + 1 < n || closed;
    const Vec3 in = hasPrev ? Normalized(a[i] - a[(i + n - 1) % n]) : Vec3(0.0f);
    const Vec3 outLeg = hasNext ? Normalized(a[(i + 1) % n] - a[i]) : Vec3(0.0f);
    Vec3 d = Normalized(in + outLeg);
    if (d == Vec3(0.0f)) d = outLeg != Vec3(0.0f) ? outLeg : in;  // a hairpin, or a repeated anchor
    dir[i] = d;
  }
  out.reserve(2 * segments);
  for (std::size_t s = 0; s < segments; ++s) {
    const std::size_t i = s, j = (s + 1) % n;
    const float third = glm::length(a[j] - a[i]) / 3.0f;
    out.push_back(a[i] + dir[i] * third);
    out.push_back(a[j] - dir[j] * third);
  }
  return out;
}

void BezierCurve::Build(std::span<const Vec3> anchors, std::span<const Vec3> controls, bool closed) {
  segments_.clear();
  sampleDistance_.clear();
  sampleParam_.clear();
  length_ = 0.0f;
  const std::size_t n = anchors.size();
  const std::size_t count = SegmentCountFor(n, closed);
  if (count == 0) return;
  std::vector<Vec3> derived;
  if (controls.size() != 2 * count) {
    derived = SmoothControls(anchors, closed);
    controls = derived;
  }
  segments_.reserve(count);
  for (std::size_t s = 0; s < count; ++s)
    segments_.push_back({anchors[s], controls[2 * s], controls[2 * s + 1], anchors[(s + 1) % n]});

  sampleDistance_.push_back(0.0f);
  sampleParam_.push_back(0.0f);
  double total = 0.0;
  for (std::size_t s = 0; s < count; ++s) {
    const Segment& seg = segments_[s];
    const float polygon = glm::length(seg[1] - seg[0]) + glm::length(seg[2] - seg[1]) + glm::length(seg[3] - seg[2]);
    const int samples = std::clamp(static_cast<int>(std::ceil(polygon / kSampleSpacing)), kMinSamples, kMaxSamples);
    Vec3 prev = seg[0];
    for (int k = 1; k <= samples; ++k) {
      const float t = static_cast<float>(k) / static_cast<float>(samples);
      const Vec3 p = Point(seg, t);
      total += glm::length(p - prev);
      prev = p;
      sampleDistance_.push_back(static_cast<float>(total));
      sampleParam_.push_back(static_cast<float>(s) + t);
    }
  }
  length_ = static_cast<float>(total);
}

BezierCurve::Where BezierCurve::Locate(float distance) const {
  const float d = std::clamp(distance, 0.0f, length_);
  // The first sample beyond d; the one before it is at or before d.
  const auto it = std::upper_bound(sampleDistance_.begin() + 1, sampleDistance_.end() - 1, d);
  const std::size_t hi = static_cast<std::size_t>(it - sampleDistance_.begin());
  const std::size_t lo = hi - 1;
  const float span = sampleDistance_[hi] - sampleDistance_[lo];
  const float f = span > 0.0f ? std::clamp((d - sampleDistance_[lo]) / span, 0.0f, 1.0f) : 0.0f;
  const float u = sampleParam_[lo] + f * (sampleParam_[hi] - sampleParam_[lo]);
  const std::size_t last = segments_.size() - 1;
  const std::size_t seg = std::min(static_cast<std::size_t>(u), last);
  return {seg, std::clamp(u - static_cast<float>(seg), 0.0f, 1.0f)};
}

Vec3 BezierCurve::Direction(const Where& w) const {
  const Segment& s = segments_[w.segment];
  Vec3 d = Derivative(s, w.t);
  if (glm::dot(d, d) > kTinySquared) return d;
  // A control point on its anchor: the derivative vanishes there, the curve does not turn.
  const float a = std::max(0.0f, w.t - 1e-3f), b = std::min(1.0f, w.t + 1e-3f);
  d = Point(s, b) - Point(s, a);
  if (glm::dot(d, d) > kTinySquared) return d;
  d = s[3] - s[0];
  return glm::dot(d, d) > kTinySquared ? d : Vec3(0.0f, 0.0f, 1.0f);
}

PathPose BezierCurve::PoseAt(float distance) const {
  if (segments_.empty()) return {};
  const Where w = Locate(distance);
  return {Point(segments_[w.segment], w.t), LookRotation(Direction(w))};
}

Vec3 BezierCurve::PointAt(float distance) const {
  if (segments_.empty()) return Vec3(0.0f);
  const Where w = Locate(distance);
  return Point(segments_[w.segment], w.t);
}

Vec3 BezierCurve::DirectionAt(float distance) const {
  if (segments_.empty()) return {0.0f, 0.0f, 1.0f};
  return Normalized(Direction(Locate(distance)));
}

}  // namespace engine
