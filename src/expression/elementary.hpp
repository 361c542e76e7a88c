#pragma once

#include <sleef.h>

namespace gep::expression {

// The elementary functions whose library versions differ between machines come
// from SLEEF's portable scalar code (within 1 ulp, no multiply-add, no dispatch
// on the processor): a result is the same bits wherever the build runs.

inline double Sin(double x) { return Sleef_sind1_u10purec(x); }
inline double Cos(double x) { return Sleef_cosd1_u10purec(x); }
inline double Tan(double x) { return Sleef_tand1_u10purec(x); }
inline double Tanh(double x) { return Sleef_tanhd1_u10purec(x); }
inline double Cbrt(double x) { return Sleef_cbrtd1_u10purec(x); }

// 1 / (1 + e^-x).
inline double Logistic(double x) { return 1.0 / (1.0 + Sleef_expd1_u10purec(-x)); }

}  // namespace gep::expression
