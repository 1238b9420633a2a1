/*
 * Runs one piece of work at a time, each Start first waiting for the previous one.
 */
#include "install/WorkerThread.h"

DWORD WINAPI WorkerThread::Run(void* self) {
  WorkerThread* worker = static_cast<WorkerThread*>(self);
  worker->work_(worker->context_);
  return 0;
}

void WorkerThread::Start(Work work, void* context) {
  Join();
  // Both are set before CreateThread because Run reads them from the new thread.
  work_ = work;
  context_ = context;
  thread_ = KernelHandle(CreateThread(nullptr, 0, Run, this, 0, nullptr));
  if (!thread_.Valid()) work(context);
}

void WorkerThread::Join() {
  if (!thread_.Valid()) return;
  WaitForSingleObject(thread_.Get(), INFINITE);
  thread_.Close();
}
