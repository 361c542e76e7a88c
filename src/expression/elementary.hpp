#pragma once

// The transcendental functions that the C library would compute differently
// from one machine (or library version) to the next: SLEEF's portable scalar
// code, accurate to 1 ulp, never a multiply-add and never a choice by
// processor, so every build gives the same bits for the same argument.

#include <sleef.h>

namespace gep::expression {

inline double Sin(double x) { return Sleef_sind1_u10purec(x); }
inline double Cos(double x) { return Sleef_cosd1_u10purec(x); }
inline double Tan(double x) { return Sleef_tand1_u10purec(x); }
inline double Tanh(double x) { return Sleef_tanhd1_u10purec(x); }
inline double Cbrt(double x) { return Sleef_cbrtd1_u10purec(x); }
// 1 / (1 + e^-x): 0 at -infinity, 1 at +infinity.
inline double Logistic(double x) { return 1.0 / (1.0 + Sleef_expd1_u10purec(-x)); }

}  // namespace gep::expression
