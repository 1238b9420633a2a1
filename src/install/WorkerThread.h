// A piece of a run's work on a thread of its own (CreateThread: the program links no C++
// runtime). When no thread can be made the work runs on the caller's thread instead.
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

  void Start(Work work, void* context);
  // Waits until the work has ended; at once when none runs.
  void Join();

 private:
  static DWORD WINAPI Run(void* self);

  Work work_ = nullptr;
  void* context_ = nullptr;
  KernelHandle thread_;
};
