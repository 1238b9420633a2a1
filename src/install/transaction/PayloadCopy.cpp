#include "install/transaction/PayloadCopy.h"

#include <shellapi.h>

#include "common/BoundedString.h"
#include "common/SystemLibraries.h"

namespace {

// One path, cut to 259 characters, and two terminators.
constexpr size_t kFileListCapacity = 261;
constexpr FILEOP_FLAGS kFileOperationFlags = 0x0614;

// Fills `list` (kFileListCapacity, zero-filled) with `path`; false when it would be cut.
bool FillList(wchar_t* list, const wchar_t* path) {
  return bounded::Copy(list, kFileListCapacity - 1, path);
}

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

int ShellCopy(const wchar_t* from, const wchar_t* to) {
  wchar_t fromList[kFileListCapacity] = {};
  wchar_t toList[kFileListCapacity] = {};
  if (!FillList(fromList, from) || !FillList(toList, to)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return ERROR_FILENAME_EXCED_RANGE;
  }
  SHFILEOPSTRUCTW operation = {};
  operation.wFunc = FO_COPY;
  operation.pFrom = fromList;
  operation.pTo = toList;
  operation.fFlags = kFileOperationFlags;
  return loaded::SHFileOperationW(&operation);
}
