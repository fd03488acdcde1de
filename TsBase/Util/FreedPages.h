#pragma once

namespace Util {

// The occasions on which freed heap pages go back to the system
// (ReturnFreedHeapMemory), each the end of work that freed much at once:
// the next set, laid out in other sizes, would otherwise fragment them.
// Handing them back walks and locks the allocator's arenas, so it happens
// only on the main thread, in a plug-in's UI turn or, for an export, on the
// export's own thread: never on the audio thread or a host's other threads.
enum class FreedPages {
  // A configuration change freed the generation it replaced before making
  // its successor, while no block waits (a plug-in whose host stopped
  // processing): what the new set leaves untouched is then not resident.
  ReplacedGenerationFreed,
  // A plug-in's configuration change ended, its sections free again.
  PluginConfigurationChanged,
  // One of a plug-in's two UI turns after such a change (on whichever
  // thread the host runs the plug-in's UI).
  PluginUITurnAfterChange,
  // The program's rate change ended and no bounce holds the replaced
  // generation.
  ProgramRateChanged,
  // The program's panels let go of the last generation they showed.
  ShownGenerationsFreed,
  // A track was removed.
  TrackRemoved,
  // An export's own set went (on the export's thread).
  ExportEnded,
  // The program's rate change failed and let go of what it had made aside,
  // before the set is made again at the rate it stood at.
  ProgramRateChangeFailed,
};

// Hands the freed pages back if the occasion allows it on this thread;
// answers whether it did.
bool ReturnFreedPagesAfter(FreedPages occasion);

}  // namespace Util
