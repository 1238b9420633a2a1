#include "app/SetupWindowDriver.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <memory>

#include <gtest/gtest.h>

#include "support/FileSystem.h"

namespace testing_support {

const wchar_t kClientKey[] = L"SOFTWARE\\Clients\\StartMenuInternet\\Quorella";

namespace {

constexpr UINT kSendTimeoutMs = 10000;

BOOL CALLBACK CollectControl(HWND control, LPARAM parameter) {
  auto* controls = reinterpret_cast<std::vector<ControlSeen>*>(parameter);
  ControlSeen seen;
  seen.window = control;
  wchar_t className[64] = {};
  GetClassNameW(control, className, 64);
  seen.className = className;
  seen.text = WindowText(control);
  seen.style = GetWindowLongW(control, GWL_STYLE);
  GetWindowRect(control, &seen.rect);
  // The rectangle is passed as two points, so both corners go from screen coordinates to those of
  // the parent's client area.
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&seen.rect), 2);
  seen.id = GetDlgCtrlID(control);
  controls->push_back(seen);
  return TRUE;
}

LRESULT SendWithTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  // EXPECT lets the function go on and return; after a timeout the caller gets 0 and the test is
  // already marked as failed.
  EXPECT_NE(SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, kSendTimeoutMs,
                                &result),
            0)
      << "the window did not answer message " << message;
  return static_cast<LRESULT>(result);
}

}  // namespace

std::vector<ControlSeen> Controls(HWND setupWindow) {
  std::vector<ControlSeen> controls;
  EnumChildWindows(setupWindow, CollectControl, reinterpret_cast<LPARAM>(&controls));
  return controls;
}

HWND ControlOfClass(HWND setupWindow, const wchar_t* className) {
  for (const ControlSeen& control : Controls(setupWindow)) {
    if (_wcsicmp(control.className.c_str(), className) == 0) return control.window;
  }
  return nullptr;
}

HWND Button(HWND setupWindow, int id) {
  for (const ControlSeen& control : Controls(setupWindow)) {
    // The class is checked as well, so another kind of control with the same id is passed over.
    if (control.id == id && _wcsicmp(control.className.c_str(), L"Button") == 0) {
      return control.window;
    }
  }
  ADD_FAILURE() << "no button with id " << id;
  return nullptr;
}

// WM_NULL does nothing, but its answer comes only when the thread takes up sent messages. Those
// overtake posted ones, so this says nothing about a posted click; HandlesPosted is for that.
void Settle(HWND window) { SendWithTimeout(window, WM_NULL, 0, 0); }

bool HandlesPosted(HWND setupWindow, DWORD timeoutMs) {
  // The marker is the progress bar's step size, which setup never uses: it sets positions.
  static WPARAM marker = 1000;
  // A new value for each call, first 1001, so the step left by an earlier call cannot pass for
  // this one's marker.
  ++marker;
  HWND bar = ControlOfClass(setupWindow, PROGRESS_CLASSW);
  // Messages are queued by thread, not by window, so a marker posted to the bar waits behind what
  // was posted to the setup window.
  if (bar == nullptr || !PostMessageW(bar, PBM_SETSTEP, marker, 0)) return false;
  ULONGLONG deadline = GetTickCount64() + timeoutMs;
  while (GetTickCount64() < deadline) {
    DWORD_PTR step = 0;
    // This query is sent and may overtake the marker, so an old step only means "not yet" and the
    // loop asks again.
    if (SendMessageTimeoutW(bar, PBM_GETSTEP, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &step) == 0) {
      return false;
    }
    if (step == marker) return true;
    Sleep(5);
  }
  return false;
}

void Click(HWND button) {
  SendWithTimeout(button, BM_CLICK, 0, 0);
  Settle(GetParent(button));
}

void PostClick(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

void SendNotification(HWND setupWindow, int id, WORD notification) {
  HWND control = Button(setupWindow, id);
  SendWithTimeout(setupWindow, WM_COMMAND, MAKEWPARAM(id, notification),
                  reinterpret_cast<LPARAM>(control));
}

int CheckState(HWND button) { return static_cast<int>(SendWithTimeout(button, BM_GETCHECK, 0, 0)); }

int ProgressPosition(HWND progressBar) {
  return static_cast<int>(SendWithTimeout(progressBar, PBM_GETPOS, 0, 0));
}

void SetText(HWND control, const std::wstring& text) {
  // The system copies the text of WM_SETTEXT into the other process, so a pointer from this one
  // will do.
  SendWithTimeout(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

HWND FocusedControl(HWND setupWindow) {
  const DWORD thread = GetWindowThreadProcessId(setupWindow, nullptr);
  ULONGLONG deadline = GetTickCount64() + kSendTimeoutMs;
  for (;;) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(thread, &info)) return nullptr;
    // The window, or a box it owns, is active and something in it has the focus.
    bool ours = info.hwndActive == setupWindow ||
                (info.hwndActive != nullptr && GetWindow(info.hwndActive, GW_OWNER) == setupWindow);
    if ((ours && info.hwndFocus != nullptr) || GetTickCount64() >= deadline) return info.hwndFocus;
    // Another test's window took the screen's activation: the user clicks setup's window again.
    SetForegroundWindow(info.hwndActive != nullptr && ours ? info.hwndActive : setupWindow);
    Sleep(10);
  }
}

namespace {

// Holds Shift down for the setup window's thread while it lives: this thread shares that
// thread's input state for the time and sets the key in it.
class HeldShift {
 public:
  explicit HeldShift(HWND setupWindow)
      : windowThread_(GetWindowThreadProcessId(setupWindow, nullptr)) {
    attached_ = AttachThreadInput(GetCurrentThreadId(), windowThread_, TRUE) != FALSE;
    EXPECT_TRUE(attached_) << "cannot share the window's input state, error " << GetLastError();
    if (!attached_) return;
    GetKeyboardState(saved_);
    BYTE held[256];
    for (int i = 0; i < 256; ++i) held[i] = saved_[i];
    held[VK_SHIFT] = held[VK_LSHIFT] = 0x80;
    SetKeyboardState(held);
  }
  ~HeldShift() {
    if (!attached_) return;
    SetKeyboardState(saved_);
    AttachThreadInput(GetCurrentThreadId(), windowThread_, FALSE);
  }
  HeldShift(const HeldShift&) = delete;
  HeldShift& operator=(const HeldShift&) = delete;

 private:
  DWORD windowThread_;
  bool attached_ = false;
  BYTE saved_[256] = {};
};

// Where the window's thread gets a key: the focused control, else the window, which Windows
// gives the keys when no control has the focus.
HWND KeyTarget(HWND setupWindow) {
  HWND focus = FocusedControl(setupWindow);
  return focus != nullptr ? focus : setupWindow;
}

}  // namespace

void PostKey(HWND target, WORD key, bool alt) {
  // Repeat count 1 and the scan code; Alt sets the context bit; a release also has the
  // previous-state and transition bits.
  LPARAM down = 1 | static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
  if (alt) down |= 1 << 29;
  LPARAM up = down | static_cast<LPARAM>(0xC0000000u);
  PostMessageW(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key, down);
  PostMessageW(target, alt ? WM_SYSKEYUP : WM_KEYUP, key, up);
}

bool PressKey(HWND setupWindow, WORD key, Modifier modifier) {
  HWND target = KeyTarget(setupWindow);
  std::unique_ptr<HeldShift> shift;
  if (modifier == Modifier::kShift) shift.reset(new HeldShift(setupWindow));
  PostKey(target, key, modifier == Modifier::kAlt);
  return HandlesPosted(setupWindow);
}

bool TypeText(HWND setupWindow, const std::wstring& text) {
  HWND target = KeyTarget(setupWindow);
  for (wchar_t character : text) PostMessageW(target, WM_CHAR, character, 1);
  return HandlesPosted(setupWindow);
}

bool SaveWindowImage(HWND window, const std::wstring& path) {
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Settle(window);
  RECT place;
  GetWindowRect(window, &place);
  int width = place.right - place.left;
  int height = place.bottom - place.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  // Copies from the screen, so anything lying over the window gets into the picture.
  BitBlt(memory, 0, 0, width, height, screen, place.left, place.top, SRCCOPY);
  // GetDIBits needs the bitmap not to be selected into a device context.
  SelectObject(memory, previous);

  BITMAPINFOHEADER header = {};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;  // bottom-up, as BMP files store rows
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  // BMP rows are padded to a multiple of four bytes: a width of 101 gives 303 bytes, stored as
  // 304.
  DWORD rowBytes = ((static_cast<DWORD>(width) * 3 + 3) / 4) * 4;
  std::vector<BYTE> pixels(static_cast<size_t>(rowBytes) * static_cast<size_t>(height));
  int rows = GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(),
                       reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  if (rows != height) return false;

  BITMAPFILEHEADER file = {};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
  HANDLE output = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (output == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(output, &file, sizeof file, &written, nullptr) &&
            WriteFile(output, &header, sizeof header, &written, nullptr) &&
            WriteFile(output, pixels.data(), static_cast<DWORD>(pixels.size()), &written, nullptr);
  CloseHandle(output);
  return ok;
}

void RemoveInstallTraces() {
  RemoveRegistration();
  RemoveLinks();
}

bool KeyExists(HKEY root, const wchar_t* path) {
  HKEY key = nullptr;
  // A key that exists but may not be read also counts as absent.
  if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

void RemoveQuorvellaItem(const std::wstring& path) {
  const std::wstring suffix = L"\\Quorvella";
  // Together with the next check this guards the deletion: "C:\Quorvella" has 12 characters and is
  // turned away, because more than 13 are required. A failed ASSERT returns before anything is
  // deleted.
  ASSERT_GT(path.size(), suffix.size() + 3) << Narrow(path);
  ASSERT_EQ(path.compare(path.size() - suffix.size(), suffix.size(), suffix), 0) << Narrow(path);
  if (!PathExists(path)) return;
  std::vector<wchar_t> list(path.begin(), path.end());
  // The shell expects a list of paths that ends with an empty one, hence two nulls.
  list.push_back(L'\0');
  list.push_back(L'\0');
  SHFILEOPSTRUCTW operation = {};
  operation.wFunc = FO_DELETE;
  operation.pFrom = list.data();
  operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  SHFileOperationW(&operation);
  // Success is judged by the path being gone, not by the shell's return value.
  ASSERT_FALSE(PathExists(path)) << "cannot remove " << Narrow(path);
}

std::wstring TemporaryFolder() {
  wchar_t folder[MAX_PATH + 1] = {};
  DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  EXPECT_GT(length, 3u);
  std::wstring text(folder, length);
  if (!text.empty() && text.back() == L'\\') text.pop_back();
  return text;
}

std::wstring ShellFolder(int csidl) {
  wchar_t folder[MAX_PATH] = {};
  EXPECT_EQ(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder), S_OK) << csidl;
  return folder;
}

std::wstring AppDataFolder() { return ShellFolder(CSIDL_APPDATA); }

ScopedEnvironment::ScopedEnvironment(const wchar_t* name, const std::wstring& value)
    : name_(name) {
  std::vector<wchar_t> old(32767);
  DWORD length = GetEnvironmentVariableW(name, old.data(), 32767);
  // Zero means missing or empty, and a length beyond the buffer means the value did not fit.
  hadValue_ = length > 0 && length < 32767;
  if (hadValue_) old_.assign(old.data(), length);
  SetEnvironmentVariableW(name, value.c_str());
}

ScopedEnvironment::~ScopedEnvironment() {
  // A null value removes the variable, which restores the state of one that was not set before.
  SetEnvironmentVariableW(name_.c_str(), hadValue_ ? old_.c_str() : nullptr);
}

}  // namespace testing_support
