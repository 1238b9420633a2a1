// The run's one helper thread. It does work ahead of the run's own thread or beside it, in a
// fixed order: its share of the protected-folder scan, the set-up of the links (a
// single-threaded apartment and the shell link object, whose start brings up the display driver
// under Wine and takes tens of milliseconds there), the payload walk while the run's thread looks
// at the earlier install, and, once the new install is in place, the saving of the links while
// the run's thread clears the earlier install away and registers. The run's thread still reports
// every step in its order: what the links could not write is told at the links' step, as it
// would be had they been saved there.
//
// Without a thread (none could be made) each piece of work runs on the run's thread when it
// asks for it.
#pragma once

#include <windows.h>

#include "common/Handles.h"
#include "common/WorkerThread.h"
#include "common/WriteFailures.h"
#include "install/InstallRun.h"
#include "install/Shortcuts.h"

class RunHelperThread {
 public:
  using Work = void (*)(void* context);

  // `request` must outlive the helper; its links are prepared when it asks for them.
  explicit RunHelperThread(const InstallRequest& request) : request_(request) {}
  RunHelperThread(const RunHelperThread&) = delete;
  RunHelperThread& operator=(const RunHelperThread&) = delete;
  // Stops the helper wherever it is and waits for it; it leaves its apartment.
  ~RunHelperThread();

  // Starts the thread; false when it could not be made (the work then runs on the caller).
  bool Start();

  // The protected-folder scan: work that both threads take part in. Share offers it and
  // returns; the run's thread then does its own part, and EndShare waits until the helper has
  // left it (at once when it never came to it). Without a helper Share runs it whole.
  void Share(Work work, void* context);
  void EndShare();

  // The payload walk: work that either thread does whole. Offer hands it over; TakeOrWait runs
  // it on the calling thread when the helper has not begun it, else waits until it has ended.
  void Offer(Work work, void* context);
  void TakeOrWait();

  // After the swap: the links are saved now, on the helper, as CreateShortcuts saves them.
  void SaveLinks();
  // The links' step: waits until they are saved and reports to `failures` what they could not
  // write, in the order CreateShortcuts reports it. Saves them here when the helper did not.
  void FinishLinks(WriteFailures* failures);

 private:
  // One piece of work handed to the helper.
  struct Slot {
    Work work = nullptr;
    void* context = nullptr;
    volatile LONG state = kIdle;
    KernelHandle offered;  // set when the work is offered
    KernelHandle left;     // set when the helper is done with it, or skipped it
  };
  enum : LONG { kIdle, kOffered, kTaken, kClosed };

  static void Main(void* self);
  void Post(Slot* slot, Work work, void* context);
  // The helper's side: waits for the slot's offer and takes the work when it is still open.
  // False when the helper is to stop.
  bool Serve(Slot* slot);
  // The run's side: closes the slot when the helper has not taken it (true: the caller does the
  // work), else waits until the helper has left it.
  bool CloseOrWait(Slot* slot);
  static void SaveLinksHere(void* self);
  static void RecordFailure(void* self, const wchar_t* what, DWORD error);

  const InstallRequest& request_;
  KernelHandle stop_;
  Slot scan_, walk_, links_;
  bool linksPrepared_ = false;  // the helper set the links up: its waits pump messages
  LinkSaver saver_;             // used on the helper only
  // What the links could not write, kept for FinishLinks; each link is reported at most once.
  struct Failure {
    wchar_t what[MAX_PATH];
    DWORD error;
  };
  Failure failures_[kLinkCount] = {};
  unsigned failureCount_ = 0;
  WorkerThread thread_;
};
