// Catches the setup program's message boxes in this process, behind the box seam of
// app/MessageBoxes.h, where what a box was asked to show can be read whole: text, caption,
// style (icon and buttons) and owner.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testing_support {

struct BoxShown {
  HWND owner = nullptr;
  std::wstring text;
  std::wstring caption;
  UINT style = 0;
};

// Replaces the box function for its lifetime (one at a time): every box is recorded instead of
// shown and answered at once with `answer`. `onBox`, when given, runs inside the box's call, as
// code would that looks at the screen while the box is up.
class MessageBoxRecorder {
 public:
  explicit MessageBoxRecorder(int answer = IDOK, void (*onBox)() = nullptr);
  ~MessageBoxRecorder();
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

  const std::vector<BoxShown>& Boxes() const { return boxes_; }
  void Clear() { boxes_.clear(); }

 private:
  static int WINAPI Record(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style);

  int answer_;
  void (*onBox_)();
  std::vector<BoxShown> boxes_;
};

}  // namespace testing_support
