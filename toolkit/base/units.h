// The plotter's units and ranges, shared by every part of the toolkit.
#pragma once

namespace dxygl {

// One plotter step is 0.025 mm: coordinates are in steps.
inline constexpr double MM_PER_STEP = 0.025;
inline constexpr double STEPS_PER_MM = 40;

// Holders 1 to 8; holder 0 is no pen in the carriage.
inline constexpr int MAX_HOLDER = 8;
// Line types -6 to 6: 0 solid, the others dashed, either sign alike.
inline constexpr int MAX_LINE_TYPE = 6;

}  // namespace dxygl
