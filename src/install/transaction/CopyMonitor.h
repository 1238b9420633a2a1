// Moves the progress bar while the shell copy runs, which reports nothing itself: a thread
// estimates the bytes arrived from the drop of the target volume's free space since the copy
// began, and reports positions 10 to 49 about ten times a second, never going backwards.
#pragma once

#include <windows.h>

#include "common/Handles.h"
#include "common/WorkerThread.h"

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
