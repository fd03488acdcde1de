#pragma once

// The application's log: one file per run in the user's state folder, where
// what the libraries say (sound servers, codecs) and what the plug-in
// scanner's children print go instead of the user's terminal.
#include <cstdarg>
#include <string>

namespace AppLog {

// $XDG_STATE_HOME/Tessaly/Logs (else ~/.local/state/Tessaly/Logs), with a
// trailing "/"; empty when neither is an absolute path.
std::string folder();
// The application's own log and the one the plug-in scanners print into.
std::string applicationLogPath();
std::string pluginScanLogPath();

// Opens the application's log for this run: the last run's log and scan log
// are kept beside them as "*.previous.log", the folder is made (0700) when
// missing. A run beside a running one writes "Tavro7App.<pid>.log"; such logs
// of instances that have ended are removed. False when the log cannot be
// opened; lines are dropped then.
bool openForRun();
// Opens `path` (created 0600; emptied unless `append`) as the log. Lines of
// every thread go there from then on.
bool openAt(const std::string& path, bool append);
// Whether a log is open.
bool isOpen();
// The open log's path; empty when none is open.
std::string currentPath();

// One line "[source] text" appended to the log; nothing without a log. Any
// thread, without allocating: a line longer than 2 KiB is cut.
void write(const char* source, const char* text);
void writef(const char* source, const char* format, ...) __attribute__((format(printf, 2, 3)));
void vwritef(const char* source, const char* format, va_list arguments);

}  // namespace AppLog
