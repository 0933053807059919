#include "shell/typing_indicator_motion.hpp"

#include <algorithm>
#include <cmath>

namespace wren::app {

namespace {

constexpr double kTypingSwing = 0.6;   // seconds from one end to the other
constexpr double kTypingStagger = 0.2;  // seconds between the dots' starts

// One coordinate of the curve from (0, 0) to (1, 1) with inner points p1 and p2, at parameter s.
double bezier(double s, double p1, double p2) {
  const double r = 1 - s;
  return 3 * r * r * s * p1 + 3 * r * s * s * p2 + s * s * s;
}

}  // namespace

double easeInOut(double t) {
  t = std::clamp(t, 0.0, 1.0);
  // The curve's x rises monotonically, so bisection finds the parameter for t.
  double low = 0, high = 1;
  for (int i = 0; i < 40; ++i) {
    const double mid = (low + high) / 2;
    (bezier(mid, 0.42, 0.58) < t ? low : high) = mid;
  }
  return bezier((low + high) / 2, 0.0, 1.0);
}

double typingDotOffset(int dot, double seconds) {
  const double running = seconds - dot * kTypingStagger;
  if (running <= 0) return kTypingDotRest;
  const double swings = running / kTypingSwing;
  const double whole = std::floor(swings);
  const double within = swings - whole;
  // Every other swing runs back.
  const double progress = std::fmod(whole, 2.0) == 0 ? within : 1 - within;
  return kTypingDotRest - 2 * kTypingDotRest * easeInOut(progress);
}

}  // namespace wren::app
