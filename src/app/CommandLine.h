// The setup program's command line: which options an argument list switches on.
//
// Every option is found by a case-sensitive substring search anywhere inside an argument; no
// option takes a separate value, and arguments holding none of the texts are ignored. This part
// makes no Windows calls, so it also builds and tests with the host compiler.
#pragma once

struct CommandLineOptions {
  int unattended = 0;  // "--silent"
  // The install folder: points into an argument ("--path="), or null. When `folderIsDefault` is
  // set, a "--system-level" came first and the default install folder is the folder instead.
  const wchar_t* folder = nullptr;
  int folderIsDefault = 0;
  int systemLevel = 0;  // "--system-level": install for all users
  int installEmojiFont = 0;
  int createShortcuts = 0;
  int noRegistryWrites = 0;
  int stillwrenMode = 0;
  int classicTheme = 0;
  // An argument holds "--path=" and nothing after it: no folder came from it.
  int emptyPath = 0;
  // "--no_message_boxes": an unattended run shows no message box; the window ignores it.
  int noMessageBoxes = 0;
  // The log file ("--log="): points into an argument, just after its first "--log=", or null.
  const wchar_t* logFile = nullptr;

  bool HasFolder() const { return folder != nullptr || folderIsDefault != 0; }
};

// Scans arguments 1 to count-1 (argument 0, the program's path, is never examined). The first
// source of a folder wins: the first "--path=" argument longer than 7 characters (the folder is
// its text from the eighth character on), or the default folder when "--system-level" comes
// before any such argument. The log file is the text after "--log=" to the end of the first
// argument in which that text is followed by at least one character. `arguments` must outlive
// the result, which points into them.
CommandLineOptions ScanArguments(int count, const wchar_t* const* arguments);
