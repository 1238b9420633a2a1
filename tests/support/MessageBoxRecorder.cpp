/*
 * Swaps the program's box function for Record while a recorder lives. Record is static, as a plain
 * function pointer demands, so it reaches its object through g_recorder.
 */
#include "support/MessageBoxRecorder.h"

#include <gtest/gtest.h>

#include "app/MessageBoxes.h"

namespace testing_support {

namespace {

MessageBoxRecorder* g_recorder = nullptr;
MessageBoxFunction g_replaced = nullptr;

}  // namespace

MessageBoxRecorder::MessageBoxRecorder(int answer, void (*onBox)())
    : answer_(answer), onBox_(onBox) {
  EXPECT_EQ(g_recorder, nullptr) << "one recorder at a time";
  g_recorder = this;
  g_replaced = g_showMessageBox;
  g_showMessageBox = Record;
}

MessageBoxRecorder::~MessageBoxRecorder() {
  // The old function returns first, so Record is no longer installed once g_recorder is null.
  g_showMessageBox = g_replaced;
  g_recorder = nullptr;
}

int WINAPI MessageBoxRecorder::Record(HWND owner, const wchar_t* text, const wchar_t* caption,
                                      UINT style) {
  BoxShown box;
  box.owner = owner;
  box.text = text != nullptr ? text : L"(null)";
  box.caption = caption != nullptr ? caption : L"(null)";
  box.style = style;
  // Stored before the callback runs, so `onBox` already finds this box in Boxes().
  g_recorder->boxes_.push_back(box);
  if (g_recorder->onBox_ != nullptr) g_recorder->onBox_();
  return g_recorder->answer_;
}

}  // namespace testing_support
