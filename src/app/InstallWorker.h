// The setup window's install run on a thread of its own, so that the window keeps pumping
// messages while the payload is copied.
#pragma once

#include <windows.h>

#include "common/Handles.h"
#include "common/WorkerThread.h"
#include "install/InstallRun.h"

// Posted by the worker to the window that started it.
// The bar position (0 to 100) in wParam. Posted only when it changes, so a run posts at most a
// hundred or so of them however often the install reports.
constexpr UINT kRunProgressMessage = WM_APP + 1;
// The run has ended and its result is in the worker; no parameters.
constexpr UINT kRunEndedMessage = WM_APP + 2;

// One install run at a time, owned by the setup window. The worker owns the run's storage, the
// folder text and the request that points at it, the result and the thread, from Start until
// Release, so that all of it outlives the thread and the messages it posts. The thread reads
// the request and fills the result; the window reads the result only after Join.
class InstallWorker {
 public:
  InstallWorker() = default;
  InstallWorker(const InstallWorker&) = delete;
  InstallWorker& operator=(const InstallWorker&) = delete;
  ~InstallWorker() { Release(); }

  // Copies `folder` and runs `request` for that copy (its own targetFolder is ignored) on a new
  // thread that posts kRunProgressMessage and, last, kRunEndedMessage to `window`. False, with
  // the thread's last error set and nothing started or posted, when memory or a thread cannot
  // be had, or a run is already under way; the worker is then idle again.
  bool Start(HWND window, const wchar_t* folder, const InstallRequest& request);

  // True from a successful Start until Release.
  bool Busy() const { return folder_.Valid(); }
  // True while the thread has not been joined.
  bool Running() const { return thread_.Running(); }

  // Waits for the thread to end and closes its handle; for kRunEndedMessage. Afterwards
  // Result() holds how the run ended. Does nothing when no thread runs.
  void Join();
  // Waits for the thread to end without joining it, so that kRunEndedMessage still shows how
  // the run ended. Does nothing when no thread runs.
  void WaitForEnd() const { thread_.Wait(); }
  const InstallResult& Result() const { return result_; }
  // The folder text the run was given; "" when idle.
  const wchar_t* Folder() const {
    return folder_.Valid() ? static_cast<const wchar_t*>(folder_.Get()) : L"";
  }

  // Joins a thread still running, then frees the folder text: the worker is idle again.
  void Release();

  // For tests that run the setup window in their own process: every later run calls `hook`
  // with `context` on its thread as InstallObserver::copyReturned. Null: none (the program's
  // own runs).
  static void SetCopyReturnedHook(void (*hook)(void* context), void* context);

 private:
  static void ThreadMain(void* parameter);
  static void OnProgress(void* context, int position);
  static void OnCopyReturned(void* context);

  // Every member starts as zeros (Start sets what a run needs), so that the window's worker, a
  // global, takes no room in the program file.
  HWND window_ = nullptr;
  HeapBlock folder_;  // the folder text
  InstallRequest request_ = {nullptr, false};
  InstallResult result_;
  // The last position posted, -1 for none since Start; touched by the run's threads only, never
  // at the same time.
  int lastPosted_ = 0;
  WorkerThread thread_;
};
