#include "TsBase/Util/Clock.h"

#include <time.h>

#include <fstream>
#include <string>

namespace Util {

int64_t SecondsToRoundedMs(double seconds) {
  const double ms = seconds * 1000.0;
  return static_cast<int64_t>(ms >= 0.0 ? ms + 0.5 : ms - 0.5);
}

double GetTimeSeconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

uint64_t GetTimeMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Integer arithmetic keeps full precision however long the machine is up.
  return uint64_t(now.tv_sec) * 1000u + (uint64_t(now.tv_nsec) + 500000u) / 1000000u;
}

uint64_t GetCoarseTimeMs() {
  timespec now;
  if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0) return GetTimeMs();
  // Truncated: a rounded value could run ahead of GetTimeMs.
  return uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
}

double GetCPUFrequency() {
  // The highest clock the first processor reports, in kHz.
  {
    std::ifstream in("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
    unsigned long long khz = 0;
    if (in >> khz && khz > 0) return double(khz) * 1000.0;
  }
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, 7, "cpu MHz") != 0) continue;
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    try {
      const double mhz = std::stod(line.substr(colon + 1));
      if (mhz > 0) return mhz * 1e6;
    } catch (...) {
    }
  }
  return 0.0;
}

}  // namespace Util
