#pragma once

// The zoom steps of the image views (factor 1 = 100 %): in and out go through 0.75 and 1.5
// around 1 and double or halve elsewhere, between 1/16 and 16.
namespace ZoomSteps {

inline constexpr double Largest = 16.0;
inline constexpr double Smallest = 0.0625;

// The next factor, or f itself when it cannot grow (shrink) further.
double in(double f);
double out(double f);

} // namespace ZoomSteps
