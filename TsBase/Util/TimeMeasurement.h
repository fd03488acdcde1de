#pragma once

namespace Util {

// Developer timing aid. StartTimeMeasurement notes the time; EndTimeMeasurement
// reports the milliseconds since then: without a path as the line
// "Time elapsed: %1.1f ms" on the error stream; with a path as one line of
// running statistics in that file, which the first call of the process
// truncates and later calls extend. A file that cannot be opened is skipped.
void StartTimeMeasurement();
void EndTimeMeasurement(const char* logFilePath);

}  // namespace Util
