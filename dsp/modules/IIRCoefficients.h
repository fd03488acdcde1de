#pragma once

#include <cstddef>
#include <vector>

namespace DSP {

// A cascade of IIR sections for display: second-order sections of six values
// (b0, b1, b2, a0, a1, a2), optionally followed by one first-order section of
// four values (b0, b1, a0, a1). An empty valid set is the identity; a
// default-made set (not valid) means no filter could be described.
struct IIRCoefficients {
  std::vector<double> coefficients;
  bool valid = false;

  IIRCoefficients() = default;
  explicit IIRCoefficients(std::vector<double> c) : coefficients(std::move(c)), valid(true) {}

  // The second-order section of the product of two first-order sections.
  static void combineFirstOrder(const double* p, const double* q, double* out);

  // One valid set of the sets' sections in list order. Single first-order
  // sets are paired and multiplied where the second of a pair arrives; an
  // unpaired one goes last. Sets of any other length than a multiple of six,
  // and invalid sets, add nothing.
  static IIRCoefficients join(const std::vector<IIRCoefficients>& sets);
};

}  // namespace DSP
