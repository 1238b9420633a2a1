// Work on a thread of its own, the one thread holder of the program (CreateThread: the program
// links no C++ runtime). The holder outlives its thread: it waits for it when it goes.
#pragma once

#include <windows.h>

#include "common/Handles.h"

class WorkerThread {
 public:
  using Work = void (*)(void* context);

  WorkerThread() = default;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  ~WorkerThread() { Join(); }

  // Runs `work(context)` on a new thread, after waiting for any earlier one. False, with the
  // thread's last error set and nothing run, when no thread can be made.
  bool Start(Work work, void* context);
  // Like Start, but runs the work on the calling thread when no thread can be made: for work
  // that must be done either way.
  void StartOrRunHere(Work work, void* context);
  // Waits until the work has ended; at once when none runs. Keeps the caller's last error.
  void Join();
  // Waits until the work has ended, keeping the thread: Running() stays true until Join.
  void Wait() const;
  // True from a successful Start until Join.
  bool Running() const { return thread_.Valid(); }

 private:
  static DWORD WINAPI Run(void* self);

  Work work_ = nullptr;
  void* context_ = nullptr;
  KernelHandle thread_;
};
