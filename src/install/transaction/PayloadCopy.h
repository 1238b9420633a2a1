// The copy of the payload into the staged install: the shell's copy, and the monitor that moves
// the progress bar while it runs.
#pragma once

#include <windows.h>

#include "common/Handles.h"
#include "common/WorkerThread.h"

// The shell's copy, with the flags setup always uses: FOF_SILENT | FOF_NOCONFIRMATION |
// FOF_NOCONFIRMMKDIR | FOF_NOERRORUI (0x0614, no FOF_ALLOWUNDO). Each path is handed over as a
// one-entry, double-terminated list of at most 259 characters. Copies `from` (a folder, or a
// folder followed by "\*" for its content) to `to`. Returns the shell's result (0 for success);
// a path that does not fit gives ERROR_FILENAME_EXCED_RANGE. The shell's result alone proves
// little: check what arrived.
int ShellCopy(const wchar_t* from, const wchar_t* to);

// Moves the progress bar while the shell copy runs, which reports nothing itself: a thread
// estimates the bytes arrived from the drop of the target volume's free space since the copy
// began, and reports positions 10 to 49 about ten times a second, never going backwards.
class CopyMonitor {
 public:
  using Report = void (*)(void* context, int position);

  // `volumeFolder`: an existing folder on the target's volume (borrowed until Stop).
  // `payloadBytes`: what the copy takes there.
  CopyMonitor(const wchar_t* volumeFolder, ULONGLONG payloadBytes, Report report, void* context);
  CopyMonitor(const CopyMonitor&) = delete;
  CopyMonitor& operator=(const CopyMonitor&) = delete;
  ~CopyMonitor() { Stop(); }

  void Start();
  // Ends the thread; no report comes after it returns. Keeps the thread's last error.
  void Stop();

 private:
  static void Run(void* self);
  bool FreeBytes(ULONGLONG* free) const;

  const wchar_t* volumeFolder_;
  ULONGLONG payloadBytes_;
  Report report_;
  void* context_;
  ULONGLONG startFree_ = 0;
  KernelHandle stop_;
  WorkerThread thread_;
};
