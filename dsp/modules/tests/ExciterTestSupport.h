#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace ExciterTest {

// A fresh folder under the temporary directory, removed with its files.
struct TempFolder {
  TempFolder() {
    char pattern[] = "/tmp/tavro-exciter-XXXXXX";
    path = mkdtemp(pattern);
    path += "/";
  }
  ~TempFolder() {
    std::string cmd = "rm -rf '" + path + "'";
    if (system(cmd.c_str()) != 0) {
    }
  }
  std::string path;
};

// Magnitude of DFT bin k of x (rectangular window; use whole periods).
inline double BinMagnitude(const std::vector<float>& x, size_t first, size_t n, double k) {
  std::complex<double> acc(0.0, 0.0);
  for (size_t i = 0; i < n; ++i) acc += double(x[first + i]) * std::polar(1.0, -2.0 * M_PI * k * double(i) / double(n));
  return std::abs(acc) * 2.0 / double(n);
}

}  // namespace ExciterTest
