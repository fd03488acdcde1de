#pragma once

#include <cstdint>

// Element types shared by the portable vector and transform interface.
namespace IPP {

struct Complex_Float {
  float re;
  float im;
};

struct Complex_Double {
  double re;
  double im;
};

static_assert(sizeof(Complex_Float) == 2 * sizeof(float), "pairs are packed");
static_assert(sizeof(Complex_Double) == 2 * sizeof(double), "pairs are packed");

}  // namespace IPP
