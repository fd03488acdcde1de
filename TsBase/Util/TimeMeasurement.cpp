/*
 * Times the span between a start and an end call; the start time and the running statistics belong
 * to the whole process and are guarded by one mutex.
 */
#include "TsBase/Util/TimeMeasurement.h"

#include <cstdio>
#include <mutex>

#include "TsBase/Util/Clock.h"

namespace Util {

namespace {
std::mutex gMutex;
double gStart = 0.0;
bool gFileOpened = false;
unsigned gCount = 0;
double gTotal = 0.0;
float gMax = 0.0f;
}  // namespace

void StartTimeMeasurement() {
  std::lock_guard<std::mutex> hold(gMutex);
  gStart = GetTimeSeconds();
}

void EndTimeMeasurement(const char* logFilePath) {
  std::lock_guard<std::mutex> hold(gMutex);
  const float elapsed = float((GetTimeSeconds() - gStart) * 1000.0);
  if (!logFilePath) {
    std::fprintf(stderr, "Time elapsed: %1.1f ms\n", double(elapsed));
    return;
  }
  // Counted before the file is opened, so a measurement that could not be logged still enters
  // later means, maxima and sums.
  ++gCount;
  gTotal += elapsed;
  if (elapsed > gMax) gMax = elapsed;
  FILE* f = std::fopen(logFilePath, gFileOpened ? "a+" : "w");
  if (!f) return;
  gFileOpened = true;
  std::fprintf(f, "%1.3f  mean = %1.4f  max = %1.4f  sum = %1.3f\n", double(elapsed), double(float(gTotal / gCount)),
               double(gMax), double(float(gTotal)));
  std::fclose(f);
}

}  // namespace Util
