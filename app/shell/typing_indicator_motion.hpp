// How the typing indicator's three dots move: each bobs between 3 points below and 3 points above
// its place on an ease-in-out curve of 0.6 s, there and back for as long as it is shown, the
// second and third starting 0.2 s and 0.4 s after the first.
#pragma once

namespace wren::app {

inline constexpr int kTypingDots = 3;
inline constexpr double kTypingDotRest = 3.0;  // points below its place: the still state

// Vertical offset in points (positive: down) of dot `dot` (0–2) `seconds` after it came on screen.
double typingDotOffset(int dot, double seconds);

// The ease-in-out timing curve (a cubic Bézier through (0.42, 0) and (0.58, 1)): progress at `t`, both 0…1.
double easeInOut(double t);

}  // namespace wren::app
