#include "install/RunHelperThread.h"

#include "common/BoundedString.h"

namespace {

// Waits until one of the two events is set; 0 for the first, 1 for the second. A thread in a
// single-threaded apartment keeps handling its messages while it waits, as such a thread must.
DWORD WaitForEither(HANDLE first, HANDLE second, bool pumpMessages) {
  HANDLE events[2] = {first, second};
  if (!pumpMessages) return WaitForMultipleObjects(2, events, FALSE, INFINITE) - WAIT_OBJECT_0;
  for (;;) {
    DWORD woken = MsgWaitForMultipleObjects(2, events, FALSE, INFINITE, QS_ALLINPUT);
    if (woken != WAIT_OBJECT_0 + 2) return woken - WAIT_OBJECT_0;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
}

KernelHandle ManualResetEvent() { return KernelHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr)); }

}  // namespace

RunHelperThread::~RunHelperThread() {
  if (stop_.Valid()) SetEvent(stop_.Get());
  thread_.Join();
}

bool RunHelperThread::Start() {
  stop_ = ManualResetEvent();
  for (Slot* slot : {&scan_, &walk_, &links_}) {
    slot->offered = ManualResetEvent();
    slot->left = ManualResetEvent();
    if (!slot->offered.Valid() || !slot->left.Valid()) return false;
  }
  return stop_.Valid() && thread_.Start(Main, this);
}

void RunHelperThread::Main(void* self) {
  RunHelperThread* helper = static_cast<RunHelperThread*>(self);
  if (!helper->Serve(&helper->scan_)) return;
  if (helper->request_.createShortcuts) {
    helper->saver_.Prepare();
    helper->linksPrepared_ = true;
  }
  if (helper->Serve(&helper->walk_)) (void)helper->Serve(&helper->links_);
  helper->saver_.End();
}

bool RunHelperThread::Serve(Slot* slot) {
  if (WaitForEither(slot->offered.Get(), stop_.Get(), linksPrepared_) != 0) return false;
  if (InterlockedCompareExchange(&slot->state, kTaken, kOffered) == kOffered) {
    slot->work(slot->context);
  }
  SetEvent(slot->left.Get());
  return true;
}

void RunHelperThread::Post(Slot* slot, Work work, void* context) {
  slot->work = work;
  slot->context = context;
  InterlockedExchange(&slot->state, kOffered);
  SetEvent(slot->offered.Get());
}

bool RunHelperThread::CloseOrWait(Slot* slot) {
  if (InterlockedCompareExchange(&slot->state, kClosed, kOffered) == kOffered) return true;
  WaitForSingleObject(slot->left.Get(), INFINITE);
  return false;
}

void RunHelperThread::Share(Work work, void* context) {
  if (!thread_.Running()) {
    work(context);
    return;
  }
  Post(&scan_, work, context);
}

void RunHelperThread::EndShare() {
  if (thread_.Running()) (void)CloseOrWait(&scan_);
}

void RunHelperThread::Offer(Work work, void* context) {
  walk_.work = work;
  walk_.context = context;
  if (thread_.Running()) Post(&walk_, work, context);
}

void RunHelperThread::TakeOrWait() {
  if (!thread_.Running() || CloseOrWait(&walk_)) walk_.work(walk_.context);
}

void RunHelperThread::SaveLinks() {
  if (thread_.Running()) Post(&links_, SaveLinksHere, this);
}

void RunHelperThread::FinishLinks(WriteFailures* failures) {
  if (!thread_.Running() || links_.state == kIdle) {
    CreateShortcuts(request_.targetFolder, request_.perUser, request_.stillwrenMode,
                    request_.classicTheme, failures);
    return;
  }
  // The helper always comes to the links once they are offered: it is not to be taken over.
  WaitForSingleObject(links_.left.Get(), INFINITE);
  for (unsigned i = 0; i < failureCount_; ++i) {
    ReportWriteFailure(failures, failures_[i].what, failures_[i].error);
  }
}

void RunHelperThread::SaveLinksHere(void* self) {
  RunHelperThread* helper = static_cast<RunHelperThread*>(self);
  WriteFailures kept;
  kept.context = helper;
  kept.failed = RecordFailure;
  const InstallRequest& request = helper->request_;
  helper->saver_.Save(request.targetFolder, request.perUser, request.stillwrenMode,
                      request.classicTheme, &kept);
}

void RunHelperThread::RecordFailure(void* self, const wchar_t* what, DWORD error) {
  RunHelperThread* helper = static_cast<RunHelperThread*>(self);
  if (helper->failureCount_ >= kLinkCount) return;
  Failure& failure = helper->failures_[helper->failureCount_++];
  (void)bounded::Copy(failure.what, what);
  failure.error = error;
}
