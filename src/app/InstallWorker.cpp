#include "app/InstallWorker.h"

#include "app/SetupLog.h"

namespace {

// How long the worker keeps trying to post its end when the window's queue is full, between
// tries. The end must arrive: without it the window would stay disabled for good.
constexpr DWORD kRepostDelayMs = 50;

void (*g_copyReturnedHook)(void* context) = nullptr;
void* g_copyReturnedContext = nullptr;

wchar_t* CopyToHeap(const wchar_t* text) {
  SIZE_T length = 0;
  while (text[length] != L'\0') ++length;
  wchar_t* copy = static_cast<wchar_t*>(
      HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, (length + 1) * sizeof(wchar_t)));
  if (copy == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  for (SIZE_T i = 0; i < length; ++i) copy[i] = text[i];
  return copy;
}

}  // namespace

bool InstallWorker::Start(HWND window, const wchar_t* folder, const InstallRequest& request) {
  if (Busy()) {
    SetLastError(ERROR_BUSY);
    return false;
  }
  folder_.Reset(CopyToHeap(folder != nullptr ? folder : L""));
  if (!folder_.Valid()) return false;
  window_ = window;
  request_ = request;
  request_.targetFolder = Folder();
  result_ = InstallResult();
  lastPosted_ = -1;
  if (!thread_.Start(ThreadMain, this)) {
    DWORD error = GetLastError();
    Release();
    SetLastError(error);
    return false;
  }
  return true;
}

void InstallWorker::Join() { thread_.Join(); }

void InstallWorker::Release() {
  Join();
  folder_.Close();
  request_.targetFolder = nullptr;
}

void InstallWorker::ThreadMain(void* parameter) {
  InstallWorker* worker = static_cast<InstallWorker*>(parameter);
  InstallObserver observer;
  observer.context = worker;
  observer.progress = OnProgress;
  observer.stepEnded = LogStepEnded;
  observer.note = LogNote;
  observer.recovered = LogRecovered;
  observer.endLog = EndSetupLog;
  observer.writeFailed = LogWriteFailed;
  if (g_copyReturnedHook != nullptr) observer.copyReturned = OnCopyReturned;
  worker->result_ = RunInstall(worker->request_, observer);
  // A window that is gone takes no messages; one whose queue is full (10,000 posted messages)
  // will have room again once it has handled some.
  while (!PostMessageW(worker->window_, kRunEndedMessage, 0, 0) && IsWindow(worker->window_)) {
    Sleep(kRepostDelayMs);
  }
}

void InstallWorker::OnProgress(void* context, int position) {
  InstallWorker* worker = static_cast<InstallWorker*>(context);
  if (position == worker->lastPosted_) return;
  worker->lastPosted_ = position;
  PostMessageW(worker->window_, kRunProgressMessage, static_cast<WPARAM>(position), 0);
}

void InstallWorker::SetCopyReturnedHook(void (*hook)(void* context), void* context) {
  g_copyReturnedHook = hook;
  g_copyReturnedContext = context;
}

void InstallWorker::OnCopyReturned(void*) { g_copyReturnedHook(g_copyReturnedContext); }
