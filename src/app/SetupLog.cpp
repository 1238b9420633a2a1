#include "app/SetupLog.h"

#include "app/ExitCode.h"
#include "app/RecoveryNotes.h"
#include "app/LogFileChoice.h"
#include "app/StepNames.h"
#include "common/Handles.h"
#include "common/WideText.h"
#include "common/WindowsVersion.h"
#include "install/files/CheckedDeleteAndRename.h"

namespace {

// The log file's full path (a heap block), null while no log is open; read and changed only
// while `g_lock` is held. The lock is made by the first open, before any other thread exists,
// and never deleted: a thread that logs late may still enter it.
// The file is opened for each line and closed after it, so that the run holds no handle on it
// between lines: a log inside the install folder is then no file in use for the run's checks,
// and it moves with the earlier install's other kept entries.
CRITICAL_SECTION g_lock;
bool g_lockMade = false;
wchar_t* g_path = nullptr;
bool g_created = false;  // this run made the file

HANDLE OpenForAppending(const wchar_t* path, DWORD disposition) {
  // Appending only, so every write lands at the end, also when another run appends to the same
  // file at the same time; sharing everything, so the short open never stands in the way of
  // a reader, another run or a rename.
  return CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

struct ExitCodeMeaning {
  int code;
  char text[62];  // ASCII, in the row, not pointed to: the table needs no relocations
};
const ExitCodeMeaning kExitCodeMeanings[] = {
    {kExitWindowClosed, "the setup window was closed"},
    {kExitUnattendedSucceeded, "unattended install succeeded"},
    {kExitUnattendedFailed, "unattended install failed"},
    {kExitInUse, "a file of the earlier install is in use, retry later"},
    {kExitNotEnoughSpace, "not enough free space on the target's drive"},
    {kExitUnusableFolderOrCommandLine, "the folder or the command line cannot be used"},
    {kExitPayloadMissing, "the payload folder is missing or incomplete"},
    {kExitNeedsAdministrator, "installing for all users needs administrator rights"},
    {kExitPartlyInstalled, "installed, but not all of its registration, font or shortcuts"},
};
// Code 3's other cause.
const char kAnotherSetupMeaning[] =
    "another run of setup is installing into the same folder, retry later";

// `value` in decimal with leading zeros to `width` digits.
void AppendPadded(WideText* text, unsigned long value, unsigned long width) {
  for (unsigned long limit = 10; width > 1; --width, limit *= 10) {
    if (value < limit) text->Append("0");
  }
  text->AppendDecimal(value);
}

// "YYYY-MM-DD hh:mm:ss.mmm " in local time.
void AppendTimestamp(WideText* line) {
  FILETIME utc, local;
  GetSystemTimeAsFileTime(&utc);
  SYSTEMTIME time = {};
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &time)) {
    GetLocalTime(&time);
  }
  const struct {
    WORD value;
    unsigned long digits;
    const char* after;
  } fields[] = {
      {time.wYear, 4, "-"},   {time.wMonth, 2, "-"},  {time.wDay, 2, " "},
      {time.wHour, 2, ":"},   {time.wMinute, 2, ":"}, {time.wSecond, 2, "."},
      {time.wMilliseconds, 3, " "},
  };
  for (const auto& field : fields) {
    AppendPadded(line, field.value, field.digits);
    line->Append(field.after);
  }
}

// "UTC+hh:mm" (or "UTC-hh:mm"): how far the local time is ahead of UTC now.
void AppendUtcOffset(WideText* text) {
  FILETIME utc, local;
  GetSystemTimeAsFileTime(&utc);
  if (!FileTimeToLocalFileTime(&utc, &local)) return;
  auto ticks = [](const FILETIME& time) {
    return static_cast<LONGLONG>((static_cast<ULONGLONG>(time.dwHighDateTime) << 32) |
                                 time.dwLowDateTime);
  };
  constexpr LONGLONG kTicksPerMinute = 600000000;
  LONGLONG minutes = (ticks(local) - ticks(utc)) / kTicksPerMinute;
  text->Append(minutes < 0 ? "UTC-" : "UTC+");
  unsigned long magnitude = static_cast<unsigned long>(minutes < 0 ? -minutes : minutes);
  AppendPadded(text, magnitude / 60, 2);
  text->Append(":");
  AppendPadded(text, magnitude % 60, 2);
}

// `text` with each line break (CR LF, LF or CR) written as " / ".
void AppendOnOneLine(WideText* line, const wchar_t* text) {
  const wchar_t* start = text;
  for (const wchar_t* at = text;; ++at) {
    if (*at != L'\0' && *at != L'\r' && *at != L'\n') continue;
    line->Append(start, static_cast<size_t>(at - start));
    if (*at == L'\0') return;
    if (at[0] == L'\r' && at[1] == L'\n') ++at;
    line->Append(" / ");
    start = at + 1;
  }
}

// Writes `text` (one event, without line end) as one line in one WriteFile call.
void WriteLine(const WideText& text) {
  if (!g_lockMade) return;
  WideText line;
  AppendTimestamp(&line);
  AppendOnOneLine(&line, text.Get());
  line.Append("\r\n");
  // A command line holds at most 32,767 characters; far longer lines are no event of this run.
  constexpr size_t kMaxLineLength = 1 << 20;
  if (line.Failed() || text.Failed() || line.Length() > kMaxLineLength) return;
  int length = static_cast<int>(line.Length());
  int bytes = WideCharToMultiByte(CP_UTF8, 0, line.Get(), length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return;
  HeapBlock utf8(HeapAlloc(GetProcessHeap(), 0, static_cast<SIZE_T>(bytes)));
  if (utf8.Get() == nullptr) return;
  char* buffer = static_cast<char*>(utf8.Get());
  if (WideCharToMultiByte(CP_UTF8, 0, line.Get(), length, buffer, bytes, nullptr, nullptr) !=
      bytes) {
    return;
  }
  EnterCriticalSection(&g_lock);
  if (g_path != nullptr) {
    // A log that went away (moved, deleted) is not made again: the line is dropped.
    KernelHandle file(OpenForAppending(g_path, OPEN_EXISTING));
    DWORD written = 0;
    if (file.Valid() && GetFileType(file.Get()) == FILE_TYPE_DISK) {
      WriteFile(file.Get(), buffer, static_cast<DWORD>(bytes), &written, nullptr);
    }
  }
  LeaveCriticalSection(&g_lock);
}

bool IsLogOpen() {
  if (!g_lockMade) return false;
  EnterCriticalSection(&g_lock);
  bool open = g_path != nullptr;
  LeaveCriticalSection(&g_lock);
  return open;
}

}  // namespace

bool OpenSetupLog(const wchar_t* path, const wchar_t* payloadFolder) {
  if (IsLogOpen()) return false;
  bool created = false;
  HeapBlock fullPath;
  if (!ChooseLogFile(path, payloadFolder, &fullPath, &created)) return false;
  if (!g_lockMade) {
    InitializeCriticalSection(&g_lock);
    g_lockMade = true;
  }
  EnterCriticalSection(&g_lock);
  g_path = static_cast<wchar_t*>(fullPath.Release());
  g_created = created;
  LeaveCriticalSection(&g_lock);
  return true;
}

const wchar_t* SetupLogPath() {
  if (!g_lockMade) return nullptr;
  EnterCriticalSection(&g_lock);
  const wchar_t* path = g_path;
  LeaveCriticalSection(&g_lock);
  return path;
}

void CloseSetupLog() {
  if (!g_lockMade) return;
  EnterCriticalSection(&g_lock);
  if (g_path != nullptr) HeapFree(GetProcessHeap(), 0, g_path);
  g_path = nullptr;
  LeaveCriticalSection(&g_lock);
}

bool EndSetupLog(void*) {
  if (!g_lockMade) return false;
  EnterCriticalSection(&g_lock);
  HeapBlock held(g_path);
  g_path = nullptr;
  bool created = g_created;
  LeaveCriticalSection(&g_lock);
  const wchar_t* path = static_cast<const wchar_t*>(held.Get());
  if (path == nullptr) return false;
  if (created) {
    // The file this run made, as long as it is still a setup log at that name, goes again.
    KernelHandle file(CreateFileW(path, GENERIC_READ | DELETE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (file.Valid() && GetFileType(file.Get()) == FILE_TYPE_DISK &&
        StartsAsSetupLog(file.Get())) {
      (void)DeleteThroughHandle(file.Get());
    }
  }
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

void LogStart(bool interactiveStation) {
  if (!g_lockMade) return;
  WideText started("Setup started; times are local, ");
  AppendUtcOffset(&started);
  WriteLine(started);

  WideText commandLine("Command line: ");
  commandLine.Append(GetCommandLineW());
  WriteLine(commandLine);

  ReportedVersion reported = ReportedWindowsVersion();
  WideText version("Windows version ");
  if (reported.known) {
    version.AppendDecimal(reported.major);
    version.Append(".");
    version.AppendDecimal(reported.minor);
    version.Append(".");
    version.AppendDecimal(reported.build);
  } else {
    version.Append("unknown");
  }
  version.Append(", the system's own major version ");
  version.AppendDecimal(OsMajorVersion());
  WriteLine(version);

  WriteLine(WideText(interactiveStation
                         ? "Window station: interactive"
                         : "Window station: not interactive; no message box is shown and the "
                           "setup window is not opened"));
}

void LogLine(const wchar_t* text) {
  if (!g_lockMade) return;
  WriteLine(WideText(text));
}

void LogLine(const char* ascii) {
  if (!g_lockMade) return;
  WriteLine(WideText(ascii));
}

void LogMessageBox(const wchar_t* caption, const wchar_t* text, bool shown) {
  if (!g_lockMade) return;
  WideText line(shown ? "Message box shown: [" : "Message box not shown: [");
  line.Append(caption != nullptr ? caption : L"");
  line.Append("] ");
  line.Append(text != nullptr ? text : L"");
  WriteLine(line);
}

void LogStepEnded(void*, InstallStep step, bool succeeded, DWORD milliseconds) {
  if (!g_lockMade) return;
  WideText line("Step ");
  line.Append(InstallStepName(step));
  line.Append(succeeded ? ": succeeded after " : ": failed after ");
  line.AppendDecimal(milliseconds);
  line.Append(" ms");
  WriteLine(line);
}

void LogNote(void*, const wchar_t* text) { LogLine(text); }

void LogRecovered(void*, const RecoveryDone& done) { NoteRecovery(done, LogNote, nullptr); }

void LogWriteFailed(void*, const wchar_t* what, DWORD error) {
  if (!g_lockMade) return;
  WideText line("Could not write ");
  line.Append(what != nullptr ? what : L"");
  line.Append(": Win32 error ");
  line.AppendDecimal(error);
  WriteLine(line);
}

void LogExitCode(int code, bool anotherSetup) {
  if (!g_lockMade) return;
  WideText line("Exit code ");
  line.AppendDecimal(static_cast<unsigned long>(code));
  for (const ExitCodeMeaning& meaning : kExitCodeMeanings) {
    if (meaning.code != code) continue;
    line.Append(": ");
    line.Append(code == kExitInUse && anotherSetup ? kAnotherSetupMeaning : meaning.text);
  }
  WriteLine(line);
}
