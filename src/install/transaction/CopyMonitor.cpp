#include "install/transaction/CopyMonitor.h"

namespace {

constexpr DWORD kReportIntervalMs = 100;
constexpr int kFirstPosition = 10;
constexpr int kLastPosition = 49;

// Position 10 to 49 for `arrived` of `total` bytes.
int CopyPosition(ULONGLONG arrived, ULONGLONG total) {
  if (total == 0) return kFirstPosition;
  if (arrived > total) arrived = total;
  return kFirstPosition +
         static_cast<int>(arrived * (kLastPosition - kFirstPosition) / total);
}

}  // namespace

CopyMonitor::CopyMonitor(const wchar_t* volumeFolder, ULONGLONG payloadBytes, Report report,
                         void* context)
    : volumeFolder_(volumeFolder), payloadBytes_(payloadBytes), report_(report),
      context_(context) {}

bool CopyMonitor::FreeBytes(ULONGLONG* free) const {
  ULARGE_INTEGER available;
  if (!GetDiskFreeSpaceExW(volumeFolder_, &available, nullptr, nullptr)) return false;
  *free = available.QuadPart;
  return true;
}

void CopyMonitor::Start() {
  if (report_ == nullptr || volumeFolder_[0] == L'\0' || !FreeBytes(&startFree_)) return;
  stop_ = KernelHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!stop_.Valid()) return;
  // Without a thread the bar stays where it is until the copy ends.
  (void)thread_.Start(Run, this);
}

void CopyMonitor::Stop() {
  if (!thread_.Running()) return;
  SetEvent(stop_.Get());
  thread_.Join();
  stop_.Close();
}

void CopyMonitor::Run(void* self) {
  CopyMonitor* monitor = static_cast<CopyMonitor*>(self);
  int reported = kFirstPosition;
  while (WaitForSingleObject(monitor->stop_.Get(), kReportIntervalMs) == WAIT_TIMEOUT) {
    ULONGLONG free = 0;
    if (!monitor->FreeBytes(&free)) continue;
    ULONGLONG arrived = free < monitor->startFree_ ? monitor->startFree_ - free : 0;
    int position = CopyPosition(arrived, monitor->payloadBytes_);
    if (position > reported) {
      reported = position;
      monitor->report_(monitor->context_, position);
    }
  }
}
