#include "install/checks/FolderWriteAccess.h"

#include "common/Handles.h"

DWORD CheckFolderWriteAccess(const wchar_t* folder) {
  // Shared in every way, so that the probe disturbs nobody who has the folder open.
  KernelHandle opened(CreateFileW(folder, FILE_ADD_FILE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return opened.Valid() ? ERROR_SUCCESS : GetLastError();
}
