/*
 * Passes a function and its context to a new thread through the holder's fields, one thread at a
 * time.
 */
#include "common/WorkerThread.h"

DWORD WINAPI WorkerThread::Run(void* self) {
  WorkerThread* worker = static_cast<WorkerThread*>(self);
  worker->work_(worker->context_);
  return 0;
}

bool WorkerThread::Start(Work work, void* context) {
  // An earlier thread may still be reading both fields through `this`.
  Join();
  work_ = work;
  context_ = context;
  thread_.Reset(CreateThread(nullptr, 0, Run, this, 0, nullptr));
  return thread_.Valid();
}

void WorkerThread::StartOrRunHere(Work work, void* context) {
  if (!Start(work, context)) work(context);
}

void WorkerThread::Wait() const {
  if (thread_.Valid()) WaitForSingleObject(thread_.Get(), INFINITE);
}

void WorkerThread::Join() {
  if (!thread_.Valid()) return;
  DWORD lastError = GetLastError();
  // Called from the work itself, this would wait for ever.
  WaitForSingleObject(thread_.Get(), INFINITE);
  thread_.Close();
  SetLastError(lastError);
}
