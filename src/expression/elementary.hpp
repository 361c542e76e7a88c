#pragma once

// The transcendental functions that the C library would compute differently
// from one machine (or library version) to the next: SLEEF's portable scalar
// code, accurate to 1 ulp, never a multiply-add and never a choice by
// processor, so every build gives the same bits for the same argument.

#include <sleef.h>

// Weak: a program that never evaluates these functions (gep, whose experiment
// is fixed) need not link the library, nor bind its symbols when it starts.
#pragma weak Sleef_sind1_u10purec
#pragma weak Sleef_cosd1_u10purec
#pragma weak Sleef_tand1_u10purec
#pragma weak Sleef_tanhd1_u10purec
#pragma weak Sleef_cbrtd1_u10purec
#pragma weak Sleef_expd1_u10purec

namespace gep::expression {

// Stops a program built without the library that reaches one of them anyway.
[[noreturn]] void ElementaryLibraryMissing();

template <typename Function>
double Elementary(Function* function, double x) {
  if (function == nullptr) ElementaryLibraryMissing();
  return function(x);
}

inline double Sin(double x) { return Elementary(Sleef_sind1_u10purec, x); }
inline double Cos(double x) { return Elementary(Sleef_cosd1_u10purec, x); }
inline double Tan(double x) { return Elementary(Sleef_tand1_u10purec, x); }
inline double Tanh(double x) { return Elementary(Sleef_tanhd1_u10purec, x); }
inline double Cbrt(double x) { return Elementary(Sleef_cbrtd1_u10purec, x); }
// 1 / (1 + e^-x): 0 at -infinity, 1 at +infinity.
inline double Logistic(double x) { return 1.0 / (1.0 + Elementary(Sleef_expd1_u10purec, -x)); }

}  // namespace gep::expression
