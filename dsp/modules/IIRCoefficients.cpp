#include "dsp/modules/IIRCoefficients.h"

namespace DSP {

void IIRCoefficients::combineFirstOrder(const double* p, const double* q, double* out) {
  out[0] = p[0] * q[0];
  out[1] = p[1] * q[0] + p[0] * q[1];
  out[2] = p[1] * q[1];
  out[3] = p[2] * q[2];
  out[4] = p[3] * q[2] + p[2] * q[3];
  out[5] = p[3] * q[3];
}

IIRCoefficients IIRCoefficients::join(const std::vector<IIRCoefficients>& sets) {
  std::vector<double> out;
  const IIRCoefficients* held = nullptr;
  for (const IIRCoefficients& set : sets) {
    const size_t n = set.coefficients.size();
    if (n == 4) {
      if (!held) {
        held = &set;
        continue;
      }
      double section[6];
      combineFirstOrder(held->coefficients.data(), set.coefficients.data(), section);
      out.insert(out.end(), section, section + 6);
      held = nullptr;
    } else if (n != 0 && n % 6 == 0 && set.valid) {
      out.insert(out.end(), set.coefficients.begin(), set.coefficients.end());
    }
  }
  if (held) out.insert(out.end(), held->coefficients.begin(), held->coefficients.end());
  return IIRCoefficients(std::move(out));
}

}  // namespace DSP
