// The benchmark: generates two distribution folders with fixed seeds, times the unattended
// install against the shell operations it must make and against a plain copy, and prints the
// start-up, working-set and registry-scale figures, and the same install by an NSIS installer
// beside setup's. It prints; it never judges a number.
//
//   bench_runner.exe <work folder> [--rounds=N] [--only=parts] [--compare=<other setup>]
//
// The programs it starts lie beside it (ShellCopyReference.exe, EmptyProgram.exe, the NSIS peer
// in nsis\) and one folder up (QuorvellaSetup.exe, stubs\). With --compare, every series of the
// setup program is paired with the same series of another build of it (a', d'), in the same
// rotating order, so that two builds compare on a shared, changing machine.
#include <windows.h>
#include <objbase.h>
#include <psapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/Handles.h"
#include "common/WideText.h"
#include "registry/FindExistingInstallDir.h"
#include "registry/RemovePreviousRegistrations.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Small helpers

std::wstring ModuleFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = path;
  return folder.substr(0, folder.find_last_of(L'\\'));
}

std::wstring Parent(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }

double NowMs() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

[[noreturn]] void Fail(const char* what, const std::wstring& detail = L"") {
  std::printf("benchmark stopped: %s %ls (error %lu)\n", what, detail.c_str(), GetLastError());
  std::fflush(stdout);
  ExitProcess(1);
}

void CreateFolders(const std::wstring& path) {
  for (size_t at = path.find(L'\\', 3);; at = path.find(L'\\', at + 1)) {
    CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    if (at == std::wstring::npos) break;
  }
}

// Deletes a tree by hand (not timed, so the quickest way Wine offers).
void DeleteTree(const std::wstring& path) {
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (wcscmp(entry.cFileName, L".") == 0 || wcscmp(entry.cFileName, L"..") == 0) continue;
      std::wstring child = path + L"\\" + entry.cFileName;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        DeleteTree(child);
      } else {
        SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(child.c_str());
      }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
  }
  RemoveDirectoryW(path.c_str());
}

struct Stats {
  double median, min, max;
};

Stats Summarise(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {median, values.front(), values.back()};
}

// ---------------------------------------------------------------------------------------------
// Payload generation: file lists from a seeded generator, contents from a per-file seed, so the
// same payload comes out on every machine and no file compresses.

struct SplitMix {
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint64_t Between(uint64_t low, uint64_t high) { return low + Next() % (high - low + 1); }
};

struct PlannedFile {
  std::wstring relative;
  uint64_t bytes;
};

constexpr uint64_t kKiB = 1024, kMiB = 1024 * 1024;

std::vector<PlannedFile> BrowserLikePlan() {
  SplitMix random{0x51A7E0001ull};
  const std::wstring version = L"132.0.6834.226\\";
  std::vector<PlannedFile> plan;
  plan.push_back({version + L"core.dll", 150 * kMiB});
  for (int i = 0; i < 40; ++i) {
    // Sizes spread evenly on a log scale from 100 KB to 10 MB.
    double exponent = static_cast<double>(random.Next() % 10000) / 10000.0;
    uint64_t bytes = static_cast<uint64_t>(100.0 * kKiB * std::pow(100.0, exponent));
    plan.push_back({version + L"module-" + std::to_wstring(i) + L".bin", bytes});
  }
  for (int i = 0; i < 55; ++i) {
    plan.push_back({version + L"Locales\\locale-" + std::to_wstring(i) + L".pak",
                    random.Between(150 * kKiB, 450 * kKiB)});
  }
  for (int i = 0; i < 320; ++i) {
    plan.push_back({version + L"resources\\group-" + std::to_wstring(i % 12) + L"\\item-" +
                        std::to_wstring(i) + L".dat",
                    random.Between(512, 24 * kKiB)});
  }
  return plan;
}

// Two small files beside the stubs: the copy costs next to nothing, so what an install adds to
// the shell operations shows without the noise of a large copy.
std::vector<PlannedFile> TinyPlan() {
  return {{L"resources.pak", 4 * kKiB}, {L"Locales\\en-US.pak", 4 * kKiB}};
}

std::vector<PlannedFile> ManySmallFilesPlan() {
  std::vector<PlannedFile> plan;
  for (int a = 0; a < 20; ++a) {
    for (int b = 0; b < 10; ++b) {
      for (int c = 0; c < 100; ++c) {
        plan.push_back({L"data\\d" + std::to_wstring(a) + L"\\e" + std::to_wstring(b) + L"\\f" +
                            std::to_wstring(c) + L".bin",
                        4 * kKiB});
      }
    }
  }
  return plan;
}

void WriteRandomFile(const std::wstring& path, uint64_t bytes, uint64_t seed) {
  KernelHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) Fail("cannot create", path);
  static std::vector<uint64_t> chunk(kMiB / sizeof(uint64_t));
  SplitMix random{seed};
  while (bytes > 0) {
    for (uint64_t& word : chunk) word = random.Next();
    DWORD now = static_cast<DWORD>(std::min<uint64_t>(bytes, kMiB));
    DWORD written = 0;
    if (!WriteFile(file.Get(), chunk.data(), now, &written, nullptr) || written != now) {
      Fail("cannot write", path);
    }
    bytes -= now;
  }
}

struct Payload {
  const wchar_t* name;
  std::vector<PlannedFile> (*plan)();
  uint64_t seed;
  std::wstring distribution;  // current directory of the runs: holds Quorvella\ .
  uint64_t files = 0, bytes = 0;
};

// Builds <distribution>\Quorvella from `plan` once; a marker file records a finished generation.
void GenerateFiles(Payload* payload, const std::wstring& stubs,
                   const std::vector<PlannedFile>& plan) {
  std::wstring root = payload->distribution + L"\\Quorvella";
  std::wstring marker = payload->distribution + L"\\generated-v1.txt";
  payload->files = plan.size() + 2;
  payload->bytes = 0;
  for (const PlannedFile& file : plan) payload->bytes += file.bytes;
  if (GetFileAttributesW(marker.c_str()) != INVALID_FILE_ATTRIBUTES) return;

  std::printf("generating %ls payload (%llu files, %.1f MB)...\n", payload->name,
              static_cast<unsigned long long>(payload->files),
              static_cast<double>(payload->bytes) / kMiB);
  std::fflush(stdout);
  DeleteTree(payload->distribution);
  CreateFolders(root);
  if (!CopyFileW((stubs + L"\\chrome.exe").c_str(), (root + L"\\chrome.exe").c_str(), FALSE) ||
      !CopyFileW((stubs + L"\\uninstall.exe").c_str(), (root + L"\\uninstall.exe").c_str(),
                 FALSE)) {
    Fail("cannot copy the stubs from", stubs);
  }
  std::wstring lastFolder;
  for (size_t i = 0; i < plan.size(); ++i) {
    std::wstring path = root + L"\\" + plan[i].relative;
    std::wstring folder = Parent(path);
    if (folder != lastFolder) CreateFolders(folder);
    lastFolder = folder;
    WriteRandomFile(path, plan[i].bytes, payload->seed * 1000003u + i);
  }
  KernelHandle done(CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                                nullptr));
}

// ---------------------------------------------------------------------------------------------
// Processes

struct RunResult {
  double ms = 0;
  DWORD exitCode = 0;
  double peakWorkingSetMb = 0;
};

RunResult Run(const std::wstring& program, const std::wstring& arguments,
              const std::wstring& directory) {
  std::wstring line = L"\"" + program + L"\" " + arguments;
  std::vector<wchar_t> mutableLine(line.begin(), line.end());
  mutableLine.push_back(L'\0');
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  RunResult result;
  double start = NowMs();
  if (!CreateProcessW(program.c_str(), mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      directory.c_str(), &startup, &info)) {
    Fail("cannot start", program);
  }
  KernelHandle process(info.hProcess), thread(info.hThread);
  // Under Wine the counters of a process that has ended read 0, so the peak is sampled while
  // it runs (the peak is a high-water mark: the last sample is the figure).
  SIZE_T peak = 0;
  for (;;) {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    if (GetProcessMemoryInfo(info.hProcess, &counters, sizeof counters)) {
      peak = std::max(peak, counters.PeakWorkingSetSize);
    }
    DWORD wait = WaitForSingleObject(info.hProcess, 2);
    if (wait == WAIT_OBJECT_0) break;
    if (NowMs() - start > 15 * 60 * 1000) {
      TerminateProcess(info.hProcess, 99);
      Fail("timed out:", line);
    }
  }
  result.ms = NowMs() - start;
  GetExitCodeProcess(info.hProcess, &result.exitCode);
  result.peakWorkingSetMb = static_cast<double>(peak) / kMiB;
  return result;
}

struct Programs {
  std::wstring setup, reference, empty;
  std::wstring compare;  // another build of the setup program, or empty
};

// Wine's per-program Windows version: the setup program runs as on Windows 10.
void SimulateWindows10() {
  RegKey key;
  RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\QuorvellaSetup.exe", 0,
                  nullptr, 0, KEY_SET_VALUE, nullptr, key.Receive(), nullptr);
  const wchar_t version[] = L"win10";
  RegSetValueExW(key.Get(), L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                 sizeof version);
}

// ---------------------------------------------------------------------------------------------
// Install against the references

void PrintStats(const char* label, const std::vector<double>& values) {
  Stats s = Summarise(values);
  std::printf("  %-34s median %8.1f ms   min %8.1f   max %8.1f\n", label, s.median, s.min, s.max);
}

// One series of timed runs of a program, for the rotating rounds.
struct Series {
  const char* label;
  std::wstring program;
  std::wstring arguments;
  DWORD expectedExit;
  std::vector<double> ms;
  std::vector<double> peakMb;
};

RunResult RunSeries(Series& s, const std::wstring& directory) {
  RunResult r = Run(s.program, s.arguments, directory);
  if (r.exitCode != s.expectedExit) {
    Fail("a run ended with an unexpected exit code:", s.arguments + L" -> " +
                                                         std::to_wstring(r.exitCode));
  }
  return r;
}

// Runs every series once per round, the order rotating from round to round, so that drift
// during the run weighs on every series alike. `before` runs ahead of each run (not timed).
void RunRotating(std::vector<Series>& series, const std::wstring& directory, int rounds,
                 void (*before)(const Series&, void*) = nullptr, void* context = nullptr) {
  size_t n = series.size();
  for (int round = 0; round < rounds; ++round) {
    for (size_t i = 0; i < n; ++i) {
      // Even rounds forwards, odd rounds backwards, each shifted by the round.
      size_t k = (round % 2 == 0) ? (i + round) % n : (n - 1 - i + round) % n;
      Series& s = series[k];
      if (before != nullptr) before(s, context);
      RunResult r = RunSeries(s, directory);
      s.ms.push_back(r.ms);
      s.peakMb.push_back(r.peakWorkingSetMb);
    }
  }
}

double Median(const std::vector<double>& values) { return Summarise(values).median; }

struct CopyTargets {
  std::wstring copyTarget;
};

void ClearCopyTarget(const Series& s, void* context) {
  if (s.arguments.rfind(L"copyfile ", 0) == 0) {
    DeleteTree(static_cast<CopyTargets*>(context)->copyTarget);
  }
}

void BenchPayload(const Payload& payload, const Programs& programs, const std::wstring& work,
                  int rounds) {
  std::wstring target = work + L"\\target\\" + payload.name;
  CopyTargets copy{work + L"\\copy\\" + payload.name};
  // Every series replaces what the one before left in the same folder. The reference leaves a
  // copy without setup's install record, which an install replaces only where the Uninstall
  // entry names it: each series starts from a new folder, and its first install registers it.
  DeleteTree(target);
  CreateFolders(Parent(target));
  CreateFolders(Parent(copy.copyTarget));

  std::vector<Series> series = {
      {"(a) install, --silent --shortcuts", programs.setup,
       L"--silent \"--path=" + target + L"\" --shortcuts", 1, {}, {}},
      {"(b) FO_DELETE + FO_COPY reference", programs.reference,
       L"shell \"" + target + L"\"", 0, {}, {}},
      {"(c) recursive CopyFileW copy", programs.reference, L"copyfile \"" + copy.copyTarget + L"\"",
       0, {}, {}},
  };
  if (!programs.compare.empty()) {
    series.push_back({"(a') other build, the same install", programs.compare,
                      L"--silent \"--path=" + target + L"\" --shortcuts", 1, {}, {}});
  }
  // Warm-up: fills the file cache and leaves the earlier install every timed run replaces.
  RunRotating(series, payload.distribution, 1, ClearCopyTarget, &copy);
  for (Series& s : series) s.ms.clear(), s.peakMb.clear();
  RunRotating(series, payload.distribution, rounds, ClearCopyTarget, &copy);
  if (GetFileAttributesW((target + L"\\chrome.exe").c_str()) == INVALID_FILE_ATTRIBUTES) {
    Fail("the install left no chrome.exe in", target);
  }

  std::printf("\n%ls payload: %llu files, %.1f MB; %d rounds after one warm-up, order rotating\n",
              payload.name, static_cast<unsigned long long>(payload.files),
              static_cast<double>(payload.bytes) / kMiB, rounds);
  for (const Series& s : series) PrintStats(s.label, s.ms);
  double a = Median(series[0].ms), b = Median(series[1].ms), c = Median(series[2].ms);
  std::printf("  a/b %.3f   a/c %.2f   install's own fixed cost a-b %.1f ms\n", a / b, a / c,
              a - b);
  std::printf("  peak working set: install %.2f MB, shell reference %.2f MB (medians)\n",
              Median(series[0].peakMb), Median(series[1].peakMb));
  if (series.size() > 3) {
    double other = Median(series[3].ms);
    std::printf("  other build: a'/b %.3f, a'-b %.1f ms, a/a' %.3f; peak %.2f MB\n", other / b,
                other - b, a / other, Median(series[3].peakMb));
  }
  std::fflush(stdout);
}

// The install's own fixed cost, split: on a tiny payload, (a) the full install, (d) the install
// without registry writes and links, (b) the shell operations alone, in rotating order. d - b is
// what the folder and payload checks add, a - d the registration and the links.
void BenchFixedCost(const Payload& payload, const Programs& programs, const std::wstring& work,
                    int rounds) {
  std::wstring target = work + L"\\target\\" + payload.name;
  DeleteTree(target);  // as in BenchPayload: the first install registers the folder
  CreateFolders(Parent(target));
  std::vector<Series> series = {
      {"(a) install, --silent --shortcuts", programs.setup,
       L"--silent \"--path=" + target + L"\" --shortcuts", 1, {}, {}},
      {"(d) install, --no_registry_writes", programs.setup,
       L"--silent \"--path=" + target + L"\" --no_registry_writes", 1, {}, {}},
      {"(b) FO_DELETE + FO_COPY reference", programs.reference,
       L"shell \"" + target + L"\"", 0, {}, {}},
  };
  if (!programs.compare.empty()) {
    series.push_back({"(a') other build, --shortcuts", programs.compare,
                      L"--silent \"--path=" + target + L"\" --shortcuts", 1, {}, {}});
    series.push_back({"(d') other build, --no_registry_wr.", programs.compare,
                      L"--silent \"--path=" + target + L"\" --no_registry_writes", 1, {}, {}});
  }
  RunRotating(series, payload.distribution, 1);  // warm-up, and the earlier installs
  for (Series& s : series) s.ms.clear(), s.peakMb.clear();
  RunRotating(series, payload.distribution, rounds);
  std::printf("\nfixed cost on a tiny payload (%llu files); %d rounds, order rotating\n",
              static_cast<unsigned long long>(payload.files), rounds);
  for (const Series& s : series) PrintStats(s.label, s.ms);
  double a = Median(series[0].ms), d = Median(series[1].ms), b = Median(series[2].ms);
  std::printf("  install's own fixed cost a-b %.1f ms: checks d-b %.1f ms, registration and "
              "links a-d %.1f ms\n", a - b, d - b, a - d);
  if (series.size() > 3) {
    double otherA = Median(series[3].ms), otherD = Median(series[4].ms);
    std::printf("  other build: a'-b %.1f ms: checks d'-b %.1f ms, registration and links "
                "a'-d' %.1f ms\n", otherA - b, otherD - b, otherA - otherD);
  }
  std::fflush(stdout);
}

// ---------------------------------------------------------------------------------------------
// Start-up and memory

struct WindowSearch {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK FindSetupWindow(HWND window, LPARAM parameter) {
  WindowSearch* search = reinterpret_cast<WindowSearch*>(parameter);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  wchar_t className[32] = {};
  GetClassNameW(window, className, 32);
  if (processId == search->processId && IsWindowVisible(window) &&
      wcscmp(className, L"MyWindowClass") == 0) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// Milliseconds from CreateProcessW until `program`'s window is visible; the window is closed.
double TimeWindow(const std::wstring& program, const std::wstring& directory) {
  std::wstring line = L"\"" + program + L"\"";
  std::vector<wchar_t> mutableLine(line.begin(), line.end());
  mutableLine.push_back(L'\0');
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  double start = NowMs();
  if (!CreateProcessW(program.c_str(), mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      directory.c_str(), &startup, &info)) {
    Fail("cannot start", program);
  }
  KernelHandle process(info.hProcess), thread(info.hThread);
  WindowSearch search{info.dwProcessId, nullptr};
  while (search.found == nullptr && NowMs() - start < 10000) {
    EnumWindows(FindSetupWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) Sleep(1);
  }
  double ms = NowMs() - start;
  if (search.found == nullptr) Fail("the setup window did not appear");
  PostMessageW(search.found, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(info.hProcess, 5000) != WAIT_OBJECT_0) {
    TerminateProcess(info.hProcess, 99);
    WaitForSingleObject(info.hProcess, 5000);
  }
  return ms;
}

void BenchWindow(const Programs& programs, const std::wstring& directory) {
  std::vector<double> visible, otherVisible;
  for (int i = 0; i < 11; ++i) {
    // The first start of each is the warm-up; with another build the two alternate.
    bool otherFirst = i % 2 == 1;
    if (!programs.compare.empty() && otherFirst) {
      double ms = TimeWindow(programs.compare, directory);
      if (i > 0) otherVisible.push_back(ms);
    }
    double ms = TimeWindow(programs.setup, directory);
    if (i > 0) visible.push_back(ms);
    if (!programs.compare.empty() && !otherFirst) {
      double other = TimeWindow(programs.compare, directory);
      if (i > 0) otherVisible.push_back(other);
    }
  }
  std::printf("\nsetup window visible after start (10 starts, after one warm-up)\n");
  PrintStats("CreateProcessW to visible window", visible);
  if (!otherVisible.empty()) PrintStats("the same, other build", otherVisible);
  std::fflush(stdout);
}

// Peak working sets, sampled while each process runs, in rotating order: the empty program, the
// shell-operation reference (the same two operations on the same payload), and the install with
// and without its links (which under Wine bring up the display driver and winemenubuilder).
void BenchMemory(const Programs& programs, const Payload& payload, const std::wstring& work,
                 int rounds) {
  std::wstring target = work + L"\\target\\memory";
  DeleteTree(target);
  CreateFolders(Parent(target));
  // The first run is an install: it registers the folder, so that the installs after the
  // reference's copy replace it.
  std::vector<Series> series = {
      {"install, --shortcuts", programs.setup, L"--silent \"--path=" + target + L"\" --shortcuts",
       1, {}, {}},
      {"install, no links", programs.setup, L"--silent \"--path=" + target + L"\"", 1, {}, {}},
      {"shell-operation reference", programs.reference, L"shell \"" + target + L"\"", 0,
       {}, {}},
      {"empty Win32 program", programs.empty, L"", 0, {}, {}},
  };
  if (!programs.compare.empty()) {
    series.push_back({"other build, --shortcuts", programs.compare,
                      L"--silent \"--path=" + target + L"\" --shortcuts", 1, {}, {}});
    series.push_back({"other build, no links", programs.compare,
                      L"--silent \"--path=" + target + L"\"", 1, {}, {}});
  }
  RunRotating(series, payload.distribution, 1);  // warm-up, and the earlier installs
  for (Series& s : series) s.ms.clear(), s.peakMb.clear();
  RunRotating(series, payload.distribution, rounds);
  std::printf("\npeak working set (medians of %d, %ls payload, order rotating)\n", rounds,
              payload.name);
  double reference = Median(series[2].peakMb);
  for (const Series& s : series) {
    Stats peak = Summarise(s.peakMb);
    std::printf("  %-34s %6.2f MB (min %.2f, max %.2f), %+.2f MB against the reference\n",
                s.label, peak.median, peak.min, peak.max, peak.median - reference);
  }
  std::fflush(stdout);
}

// Reads the step lines of a setup log ("... Step <name>: succeeded after <n> ms") in order.
std::vector<std::pair<std::string, double>> StepTimes(const std::wstring& logPath) {
  std::vector<std::pair<std::string, double>> steps;
  KernelHandle file(CreateFileW(logPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  if (!file.Valid()) return steps;
  std::string text(1 << 20, '\0');
  DWORD read = 0;
  ReadFile(file.Get(), &text[0], static_cast<DWORD>(text.size()), &read, nullptr);
  text.resize(read);
  for (size_t at = text.find(" Step "); at != std::string::npos; at = text.find(" Step ", at + 1)) {
    size_t colon = text.find(':', at);
    size_t after = text.find(" after ", at);
    size_t end = text.find('\n', at);
    if (colon == std::string::npos || after == std::string::npos || after > end) continue;
    steps.push_back({text.substr(at + 6, colon - at - 6), std::atof(text.c_str() + after + 7)});
  }
  return steps;
}

// Where an install's time goes: the step times of its log (--log=), medians over the rounds,
// for the tiny and the browser-like payload.
void BenchSteps(const Payload& payload, const Programs& programs, const std::wstring& work,
                int rounds) {
  std::wstring target = work + L"\\target\\steps-" + payload.name;
  std::wstring logPath = work + L"\\steps.log";
  DeleteTree(target);
  CreateFolders(Parent(target));
  std::vector<std::string> names;
  std::vector<std::vector<double>> times;
  std::vector<double> total;
  for (int round = 0; round <= rounds; ++round) {  // the first round is the warm-up
    DeleteFileW(logPath.c_str());
    RunResult r = Run(programs.setup,
                      L"--silent \"--path=" + target + L"\" --shortcuts \"--log=" + logPath + L"\"",
                      payload.distribution);
    if (r.exitCode != 1) Fail("a logged install failed, exit code", std::to_wstring(r.exitCode));
    if (round == 0) continue;
    total.push_back(r.ms);
    std::vector<std::pair<std::string, double>> steps = StepTimes(logPath);
    for (size_t i = 0; i < steps.size(); ++i) {
      if (i >= names.size()) {
        names.push_back(steps[i].first);
        times.emplace_back();
      }
      times[i].push_back(steps[i].second);
    }
  }
  std::printf("\nstep times of the install, --silent --shortcuts, %ls payload (medians of %d, "
              "from its log)\n", payload.name, rounds);
  for (size_t i = 0; i < names.size(); ++i) {
    std::printf("  %-14s %8.1f ms\n", names[i].c_str(), Median(times[i]));
  }
  std::printf("  %-14s %8.1f ms from CreateProcessW to the process's end\n", "whole run",
              Median(total));
  std::fflush(stdout);
}

// a/b over payloads of 10 to 10,000 small files (4 to 16 KB, 100 to a folder, plus the stubs).
void BenchScaleOfFiles(const Programs& programs, const std::wstring& work,
                       const std::wstring& stubs, int rounds) {
  std::printf("\na/b by payload size (%d rounds after one warm-up, order rotating)\n", rounds);
  std::printf("  %7s %10s %10s %8s %9s\n", "files", "a ms", "b ms", "a/b", "a-b ms");
  for (int count : {10, 100, 1000, 10000}) {
    Payload payload{L"files", nullptr, 10 + static_cast<uint64_t>(count),
                    work + L"\\dist-files-" + std::to_wstring(count)};
    int files = count - 2;  // the stubs count too
    GenerateFiles(&payload, stubs, [files] {
      std::vector<PlannedFile> plan;
      SplitMix random{0xF11E5ull + static_cast<uint64_t>(files)};
      for (int i = 0; i < files; ++i) {
        plan.push_back({L"data\\g" + std::to_wstring(i / 100) + L"\\f" + std::to_wstring(i) +
                            L".bin",
                        random.Between(4 * kKiB, 16 * kKiB)});
      }
      return plan;
    }());
    std::wstring target = work + L"\\target\\files-" + std::to_wstring(count);
    DeleteTree(target);
    CreateFolders(Parent(target));
    std::vector<Series> series = {
        {"a", programs.setup, L"--silent \"--path=" + target + L"\" --shortcuts", 1, {}, {}},
        {"b", programs.reference, L"shell \"" + target + L"\"", 0, {}, {}},
    };
    if (!programs.compare.empty()) {
      series.push_back({"a'", programs.compare,
                        L"--silent \"--path=" + target + L"\" --shortcuts", 1, {}, {}});
    }
    RunRotating(series, payload.distribution, 1);
    for (Series& s : series) s.ms.clear(), s.peakMb.clear();
    RunRotating(series, payload.distribution, rounds);
    double a = Median(series[0].ms), b = Median(series[1].ms);
    std::printf("  %7d %10.1f %10.1f %8.3f %9.1f", count, a, b, a / b, a - b);
    if (series.size() > 2) {
      double other = Median(series[2].ms);
      std::printf("   other build: a' %.1f ms, a'/b %.3f", other, other / b);
    }
    std::printf("\n");
    std::fflush(stdout);
  }
}

// ---------------------------------------------------------------------------------------------
// The NSIS peer: an NSIS installer (bench/QuorvellaPeer.nsi, built by bench/run.sh) that does
// the same unattended job as far as NSIS can, timed in the same rotating rounds as setup.

// The peer that copies the payload from beside it, and the ones that carry a payload inside,
// named after the distribution folder they were packed from.
std::wstring PeerInstaller() { return ModuleFolder() + L"\\nsis\\QuorvellaPeer.exe"; }

std::wstring PackedPeerInstaller(const Payload& payload) {
  std::wstring folder = payload.distribution.substr(payload.distribution.find_last_of(L'\\') + 1);
  return ModuleFolder() + L"\\nsis\\QuorvellaPeer-" + folder + L".exe";
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

uint64_t FileBytes(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// What an install leaves, as sorted lines: the registration's keys with their values, the two
// links as they load back, and the installed files (named relative to the install folder, which
// the registry lines and links name as <folder>).
using Snapshot = std::vector<std::wstring>;

std::wstring ReplaceFolder(std::wstring text, const std::wstring& folder) {
  for (size_t at = text.find(folder); at != std::wstring::npos; at = text.find(folder, at)) {
    text.replace(at, folder.size(), L"<folder>");
  }
  return text;
}

std::wstring ValueText(DWORD type, const BYTE* data, DWORD bytes) {
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    std::wstring text(reinterpret_cast<const wchar_t*>(data), bytes / sizeof(wchar_t));
    // Stored with its terminator, as setup and the Windows calls store it; without is a
    // difference worth seeing.
    bool terminated = !text.empty() && text.back() == L'\0';
    if (terminated) text.pop_back();
    return (type == REG_SZ ? L"REG_SZ " : L"REG_EXPAND_SZ ") + text +
           (terminated ? L"" : L" (no terminator)");
  }
  if (type == REG_DWORD && bytes == sizeof(DWORD)) {
    return L"REG_DWORD " + std::to_wstring(*reinterpret_cast<const DWORD*>(data));
  }
  return L"type " + std::to_wstring(type) + L", " + std::to_wstring(bytes) + L" bytes";
}

// Every value of `path` and of its subkeys, or one line saying there is no such key.
void SnapshotKey(HKEY root, const wchar_t* rootName, const std::wstring& path,
                 const std::wstring& folder, Snapshot* lines) {
  std::wstring name = std::wstring(rootName) + L"\\" + path;
  RegKey key;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) {
    lines->push_back(name + L" (no key)");
    return;
  }
  lines->push_back(name);
  std::vector<wchar_t> valueName(16384);
  std::vector<BYTE> data(65536);
  for (DWORD i = 0;; ++i) {
    DWORD nameLength = static_cast<DWORD>(valueName.size());
    DWORD bytes = static_cast<DWORD>(data.size());
    DWORD type = 0;
    if (RegEnumValueW(key.Get(), i, valueName.data(), &nameLength, nullptr, &type, data.data(),
                      &bytes) != ERROR_SUCCESS) {
      break;
    }
    std::wstring shown =
        nameLength == 0 ? L"(default)" : std::wstring(valueName.data(), nameLength);
    lines->push_back(name + L" : " + shown + L" = " +
                     ReplaceFolder(ValueText(type, data.data(), bytes), folder));
  }
  for (DWORD i = 0;; ++i) {
    DWORD nameLength = static_cast<DWORD>(valueName.size());
    if (RegEnumKeyExW(key.Get(), i, valueName.data(), &nameLength, nullptr, nullptr, nullptr,
                      nullptr) != ERROR_SUCCESS) {
      break;
    }
    SnapshotKey(root, rootName, path + L"\\" + std::wstring(valueName.data(), nameLength), folder,
                lines);
  }
}

void SnapshotLink(int csidl, const wchar_t* what, const std::wstring& folder, Snapshot* lines) {
  wchar_t path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) {
    lines->push_back(std::wstring(what) + L" link: no folder");
    return;
  }
  std::wstring linkPath = std::wstring(path) + L"\\Quorvella.lnk";
  ComPtr<IShellLinkW> link;
  ComPtr<IPersistFile> file;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              link.ReceiveVoid())) ||
      FAILED(link->QueryInterface(IID_IPersistFile, file.ReceiveVoid())) ||
      FAILED(file->Load(linkPath.c_str(), STGM_READ))) {
    lines->push_back(std::wstring(what) + L" link: none that loads at " + linkPath);
    return;
  }
  wchar_t text[1024];
  int icon = 0;
  std::wstring prefix = std::wstring(what) + L" link " + linkPath + L" : ";
  text[0] = L'\0';
  link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
  lines->push_back(prefix + L"target " + ReplaceFolder(text, folder));
  text[0] = L'\0';
  link->GetArguments(text, 1024);
  lines->push_back(prefix + L"arguments " + text);
  text[0] = L'\0';
  link->GetDescription(text, 1024);
  lines->push_back(prefix + L"description " + text);
  text[0] = L'\0';
  link->GetWorkingDirectory(text, MAX_PATH);
  lines->push_back(prefix + L"working folder " + ReplaceFolder(text, folder));
  text[0] = L'\0';
  link->GetIconLocation(text, MAX_PATH, &icon);
  lines->push_back(prefix + L"icon " + ReplaceFolder(text, folder) + L"," + std::to_wstring(icon));
}

void SnapshotFiles(const std::wstring& folder, const std::wstring& relative, Snapshot* lines) {
  WIN32_FIND_DATAW entry;
  FindHandle search(FindFirstFileW((folder + relative + L"\\*").c_str(), &entry));
  if (!search.Valid()) return;
  do {
    if (wcscmp(entry.cFileName, L".") == 0 || wcscmp(entry.cFileName, L"..") == 0) continue;
    std::wstring child = relative + L"\\" + entry.cFileName;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      SnapshotFiles(folder, child, lines);
    } else {
      lines->push_back(L"file <folder>" + child);
    }
  } while (FindNextFileW(search.Get(), &entry));
}

constexpr wchar_t kClientKey[] = L"Software\\Clients\\StartMenuInternet\\Quorella";
constexpr wchar_t kUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvella";

// The keys an install of either writes, with the short name of their root.
struct SnapshotKeyName {
  HKEY root;
  const wchar_t* rootName;
  const wchar_t* path;
};
const SnapshotKeyName kSnapshotKeys[] = {
    {HKEY_CLASSES_ROOT, L"HKCR", L"QuorvellaHTM"},
    {HKEY_CURRENT_USER, L"HKCU", L"Software\\Classes\\QuorvellaHTM"},
    {HKEY_CURRENT_USER, L"HKCU", kClientKey},
    {HKEY_LOCAL_MACHINE, L"HKLM", kClientKey},
    {HKEY_CURRENT_USER, L"HKCU", kUninstallKey},
    {HKEY_LOCAL_MACHINE, L"HKLM", kUninstallKey},
};
constexpr wchar_t kApplicationsKey[] = L"Software\\RegisteredApplications";
constexpr int kLinkFolders[] = {CSIDL_DESKTOPDIRECTORY, CSIDL_PROGRAMS};

// Removes what an install leaves (folder, keys, links), so that a snapshot after the next
// install shows only what that install made.
void ClearInstall(const std::wstring& folder) {
  DeleteTree(folder);
  for (const SnapshotKeyName& key : kSnapshotKeys) RegDeleteTreeW(key.root, key.path);
  RegDeleteKeyValueW(HKEY_CURRENT_USER, kApplicationsKey, L"Quorella");
  for (int csidl : kLinkFolders) {
    wchar_t path[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) {
      DeleteFileW((std::wstring(path) + L"\\Quorvella.lnk").c_str());
    }
  }
}

Snapshot TakeSnapshot(const std::wstring& folder) {
  Snapshot lines;
  for (const SnapshotKeyName& key : kSnapshotKeys) {
    SnapshotKey(key.root, key.rootName, key.path, folder, &lines);
  }
  wchar_t applications[512] = {};
  DWORD bytes = sizeof applications - sizeof(wchar_t);
  bool registered = RegGetValueW(HKEY_CURRENT_USER, kApplicationsKey, L"Quorella", RRF_RT_REG_SZ,
                                 nullptr, applications, &bytes) == ERROR_SUCCESS;
  lines.push_back(L"HKCU\\" + std::wstring(kApplicationsKey) + L" : Quorella = " +
                  (registered ? std::wstring(applications) : std::wstring(L"(none)")));
  SnapshotLink(kLinkFolders[0], L"desktop", folder, &lines);
  SnapshotLink(kLinkFolders[1], L"Programs", folder, &lines);
  SnapshotFiles(folder, L"", &lines);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The lines in full, to read what was compared.
void WriteSnapshot(const Snapshot& lines, const std::wstring& path) {
  std::wstring text;
  for (const std::wstring& line : lines) text += line + L"\r\n";
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                  nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &utf8[0], bytes,
                      nullptr, nullptr);
  KernelHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  if (file.Valid()) {
    WriteFile(file.Get(), utf8.data(), static_cast<DWORD>(bytes), &written, nullptr);
  }
}

// Installs once with setup and once with the peer into the same folder (untimed), each after
// what the one before left is gone, and prints every line of what they leave that differs.
void ComparePeerJob(const Payload& payload, const Programs& programs, const std::wstring& peer,
                    const std::wstring& work) {
  std::wstring target = work + L"\\target\\peer-check";
  CreateFolders(Parent(target));
  ClearInstall(target);
  if (Run(programs.setup, L"--silent \"--path=" + target + L"\" --shortcuts",
          payload.distribution).exitCode != 1) {
    Fail("setup's install for the comparison failed in", target);
  }
  Snapshot bySetup = TakeSnapshot(target);
  ClearInstall(target);
  DWORD peerExit = Run(peer, L"/S /D=" + target, payload.distribution).exitCode;
  if (peerExit != 0) Fail("the peer's install for the comparison failed, exit code",
                          std::to_wstring(peerExit));
  Snapshot byPeer = TakeSnapshot(target);
  Snapshot onlySetup, onlyPeer;
  std::set_difference(bySetup.begin(), bySetup.end(), byPeer.begin(), byPeer.end(),
                      std::back_inserter(onlySetup));
  std::set_difference(byPeer.begin(), byPeer.end(), bySetup.begin(), bySetup.end(),
                      std::back_inserter(onlyPeer));
  WriteSnapshot(bySetup, work + L"\\peer-check-" + payload.name + L"-setup.txt");
  WriteSnapshot(byPeer, work + L"\\peer-check-" + payload.name + L"-nsis.txt");
  auto count = [&bySetup](const wchar_t* part) {
    return std::count_if(bySetup.begin(), bySetup.end(), [part](const std::wstring& line) {
      return line.find(part) != std::wstring::npos;
    });
  };
  std::printf("  what each leaves (setup's: %zu registry values, %zu link fields, %zu files; "
              "both in %ls\\peer-check-*.txt): %s\n",
              static_cast<size_t>(count(L" = ")), static_cast<size_t>(count(L".lnk : ")),
              static_cast<size_t>(count(L"file <folder>")), work.c_str(),
              onlySetup.empty() && onlyPeer.empty() ? "the same" : "differs");
  for (const std::wstring& line : onlySetup) std::printf("    only setup: %ls\n", line.c_str());
  for (const std::wstring& line : onlyPeer) std::printf("    only NSIS:  %ls\n", line.c_str());
}

// Setup (a), the shell-operation reference (b) and the NSIS peer copying the payload from beside
// it (n), and with a packed peer for this payload the peer unpacking it from inside itself (p),
// each replacing its own earlier install in a folder of its own, in rotating order.
void BenchPeer(const Payload& payload, const Programs& programs, const std::wstring& work,
               int rounds) {
  if (!Exists(PeerInstaller())) {
    std::printf("\nno NSIS peer at %ls: bench/run.sh builds it with makensis\n",
                PeerInstaller().c_str());
    return;
  }
  // The peer finds the payload beside itself, as setup does in a distribution folder.
  std::wstring peer = payload.distribution + L"\\QuorvellaPeer.exe";
  if (!CopyFileW(PeerInstaller().c_str(), peer.c_str(), FALSE)) Fail("cannot copy", peer);
  std::wstring packed = PackedPeerInstaller(payload);
  std::wstring targets = work + L"\\target\\peer-" + payload.name;
  std::vector<Series> series = {
      {"(a) setup --silent --shortcuts", programs.setup,
       L"--silent \"--path=" + targets + L"-setup\" --shortcuts", 1, {}, {}},
      {"(b) FO_DELETE + FO_COPY reference", programs.reference,
       L"shell \"" + targets + L"-reference\"", 0, {}, {}},
      {"(n) NSIS, CopyFiles from beside it", peer, L"/S /D=" + targets + L"-nsis", 0, {}, {}},
  };
  bool withPacked = Exists(packed);
  if (withPacked) {
    series.push_back({"(p) NSIS, payload packed inside", packed, L"/S /D=" + targets + L"-packed",
                      0, {}, {}});
  }
  if (!programs.compare.empty()) {
    series.push_back({"(a') other build, the same install", programs.compare,
                      L"--silent \"--path=" + targets + L"-setup\" --shortcuts", 1, {}, {}});
  }
  for (const wchar_t* suffix : {L"-setup", L"-reference", L"-nsis", L"-packed"}) {
    DeleteTree(targets + suffix);
  }
  CreateFolders(Parent(targets));
  RunRotating(series, payload.distribution, 1);  // warm-up, and the earlier installs
  for (Series& s : series) s.ms.clear(), s.peakMb.clear();
  RunRotating(series, payload.distribution, rounds);
  // A peer that cannot run at all may still end with exit code 0.
  for (const wchar_t* suffix : {L"-setup", L"-reference", L"-nsis", L"-packed"}) {
    bool ran = std::wstring(suffix) != L"-packed" || withPacked;
    if (ran && !Exists(targets + suffix + L"\\chrome.exe")) {
      Fail("a series left no chrome.exe in", targets + suffix);
    }
  }

  std::printf("\nNSIS peer, %ls payload: %llu files, %.1f MB; %d rounds after one warm-up, order "
              "rotating\n", payload.name, static_cast<unsigned long long>(payload.files),
              static_cast<double>(payload.bytes) / kMiB, rounds);
  std::printf("  peer %llu bytes", static_cast<unsigned long long>(FileBytes(PeerInstaller())));
  if (withPacked) {
    std::printf(", packed peer %.1f MB", static_cast<double>(FileBytes(packed)) / kMiB);
  }
  std::printf("\n");
  for (const Series& s : series) PrintStats(s.label, s.ms);
  double a = Median(series[0].ms), b = Median(series[1].ms), n = Median(series[2].ms);
  std::printf("  setup/NSIS a/n %.3f   a/b %.3f   n/b %.3f   fixed costs a-b %.1f ms, "
              "n-b %.1f ms\n", a / n, a / b, n / b, a - b, n - b);
  if (withPacked) {
    double p = Median(series[3].ms);
    std::printf("  packed inside: setup/packed a/p %.3f, packed/CopyFiles p/n %.2f\n", a / p,
                p / n);
  }
  if (!programs.compare.empty()) {
    double other = Median(series.back().ms);
    std::printf("  other build: a'/n %.3f, a/a' %.3f\n", other / n, a / other);
  }
  ComparePeerJob(payload, programs, peer, work);
  std::fflush(stdout);
}

// ---------------------------------------------------------------------------------------------
// Registry scale: removal of earlier registrations and the existing-install lookup over many
// StartMenuInternet subkeys, in scratch keys that stand in for the three roots.

constexpr wchar_t kScratch[] = L"Software\\QuorvellaBenchScratch";
constexpr wchar_t kClients[] = L"Software\\Clients\\StartMenuInternet";

struct ScratchRoots {
  ScratchRoots() {
    RegDeleteTreeW(HKEY_CURRENT_USER, kScratch);
    for (int i = 0; i < 3; ++i) {
      std::wstring path = std::wstring(kScratch) + L"\\" + std::to_wstring(i);
      RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      keys[i].Receive(), nullptr);
    }
    RegOverridePredefKey(HKEY_CLASSES_ROOT, keys[0].Get());
    RegOverridePredefKey(HKEY_CURRENT_USER, keys[1].Get());
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, keys[2].Get());
  }
  ~ScratchRoots() {
    RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    for (RegKey& key : keys) key.Close();
    RegDeleteTreeW(HKEY_CURRENT_USER, kScratch);
  }
  RegKey keys[3];
};

void CreateKey(HKEY root, const std::wstring& path, const wchar_t* value = nullptr) {
  RegKey key;
  RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Receive(),
                  nullptr);
  if (value != nullptr) {
    RegSetValueExW(key.Get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
  }
}

// `count` subkeys per root, a quarter of them matching; every tenth match also holds a foreign
// key. Only the last matching key of HKEY_LOCAL_MACHINE has a readable open command, so the
// lookup must walk both roots to the end. Returns the number of subkeys the removal must keep
// per root.
int PopulateClients(int count) {
  int kept = 0;
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    kept = 0;
    for (int i = 0; i < count; ++i) {
      wchar_t name[64];
      bool matching = i % 4 == 0;
      if (matching) {
        swprintf(name, 64, i % 8 == 0 ? L"Quorvella.%05d" : L"Quorella %05d", i);
      } else {
        swprintf(name, 64, L"Other Browser %05d", i);
      }
      std::wstring client = std::wstring(kClients) + L"\\" + name;
      if (!matching) {
        CreateKey(root, client + L"\\shell\\open\\command", L"\"C:\\Other\\other.exe\"");
        ++kept;
        continue;
      }
      for (const wchar_t* sub : {L"\\Capabilities\\FileAssociations", L"\\Capabilities\\StartMenu",
                                 L"\\Capabilities\\URLAssociations", L"\\DefaultIcon",
                                 L"\\InstallInfo", L"\\shell\\open"}) {
        CreateKey(root, client + sub);
      }
      CreateKey(root, std::wstring(L"Software\\Classes\\") + name + L"\\shell\\open\\command");
      if (root == HKEY_LOCAL_MACHINE) CreateKey(HKEY_CLASSES_ROOT, std::wstring(name) + L"\\shell");
      if (i % 40 == 0) {
        CreateKey(root, client + L"\\Capabilities\\Foreign");
        ++kept;
      }
    }
    if (root == HKEY_LOCAL_MACHINE) {
      CreateKey(root, std::wstring(kClients) + L"\\zz Quorvella last\\shell\\open\\command",
                L"\"C:\\Found\\Quorvella\\chrome.exe\"");
    }
  }
  return kept;
}

DWORD CountSubkeys(HKEY root, const wchar_t* path) {
  RegKey key;
  if (RegOpenKeyExW(root, path, 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) return 0;
  DWORD count = 0;
  RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                   nullptr, nullptr, nullptr, nullptr);
  return count;
}

void BenchScale() {
  std::printf("\nregistry scale (StartMenuInternet subkeys per root, a quarter matching; "
              "medians of 3)\n");
  for (int count : {200, 2000}) {
    std::vector<double> lookup, removal;
    bool found = true, keptExactly = true;
    for (int round = 0; round < 3; ++round) {
      ScratchRoots scratch;
      int kept = PopulateClients(count);
      double start = NowMs();
      WideText folder;
      bool folderFound = FindExistingInstallDir(&folder);
      lookup.push_back(NowMs() - start);
      found = found && folderFound && wcscmp(folder.Get(), L"C:\\Found\\Quorvella") == 0;
      start = NowMs();
      RemovePreviousRegistrations();
      removal.push_back(NowMs() - start);
      keptExactly = keptExactly &&
                    CountSubkeys(HKEY_CURRENT_USER, kClients) == static_cast<DWORD>(kept) &&
                    CountSubkeys(HKEY_LOCAL_MACHINE, kClients) == static_cast<DWORD>(kept);
    }
    std::printf("  %4d subkeys: lookup median %7.1f ms (found %s), removal median %7.1f ms "
                "(kept exactly the foreign keys: %s)\n",
                count, Summarise(lookup).median, found ? "yes" : "NO",
                Summarise(removal).median, keptExactly ? "yes" : "NO");
  }
  std::fflush(stdout);
}

// An earlier install whose record names `count` top-level entries, each there as an empty
// file, beside the tiny payload's own names: the install replaces it, checking and deleting
// every entry. Its checks and finish should grow with the entries, as the deletes alone do.
void PrepareRecordedInstall(const std::wstring& target, int count) {
  DeleteTree(target);
  CreateFolders(target);
  std::string record = "Quorvella install record 1\r\n";
  for (const char* name : {"chrome.exe", "uninstall.exe", "resources.pak", "Locales"}) {
    record += std::string(name) + "\r\n";
  }
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "entry-%05d.dat", i);
    record += std::string(name) + "\r\n";
    std::wstring path = target + L"\\" + std::wstring(name, name + strlen(name));
    KernelHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) Fail("cannot create an entry in", target);
  }
  KernelHandle file(CreateFileW((target + L"\\QuorvellaInstall.txt").c_str(), GENERIC_WRITE, 0,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  if (!file.Valid() || !WriteFile(file.Get(), record.data(), static_cast<DWORD>(record.size()),
                                  &written, nullptr)) {
    Fail("cannot write the record in", target);
  }
}

// The install over an earlier install whose record names 1,000 and 10,000 top-level entries:
// the checks and finish steps from the log and the whole run, medians of `rounds`, beside the
// time this program takes to delete as many empty files itself.
void BenchRecordScale(const Payload& tiny, const Programs& programs, const std::wstring& work,
                      int rounds) {
  std::printf("\nrecord scale (an earlier install whose record names N top-level entries, each "
              "an empty file; medians of %d)\n", rounds);
  std::wstring target = work + L"\\target\\record-scale";
  std::wstring logPath = work + L"\\record-scale.log";
  CreateFolders(Parent(target));
  struct Build {
    const char* label;
    std::wstring program;
    std::vector<double> checks, finish, whole;
  };
  std::vector<Build> builds = {{"a", programs.setup, {}, {}, {}}};
  if (!programs.compare.empty()) builds.push_back({"a'", programs.compare, {}, {}, {}});
  for (int count : {1000, 10000}) {
    std::vector<double> deletes;
    for (Build& build : builds) build.checks.clear(), build.finish.clear(), build.whole.clear();
    for (int round = 0; round < rounds; ++round) {
      PrepareRecordedInstall(target, count);
      double start = NowMs();
      DeleteTree(target);
      deletes.push_back(NowMs() - start);
      for (Build& build : builds) {
        PrepareRecordedInstall(target, count);
        DeleteFileW(logPath.c_str());
        RunResult r = Run(build.program, L"--silent --no_registry_writes \"--path=" + target +
                                             L"\" \"--log=" + logPath + L"\"",
                          tiny.distribution);
        if (r.exitCode != 1) Fail("an install over a large record failed, exit code",
                                  std::to_wstring(r.exitCode));
        build.whole.push_back(r.ms);
        for (const auto& step : StepTimes(logPath)) {
          if (step.first == "checks") build.checks.push_back(step.second);
          if (step.first == "finish") build.finish.push_back(step.second);
        }
      }
    }
    std::printf("  %5d entries: deleting them alone %8.1f ms\n", count, Median(deletes));
    for (const Build& build : builds) {
      std::printf("    %-2s checks %8.1f ms   finish %8.1f ms   whole run %8.1f ms\n", build.label,
                  build.checks.empty() ? 0.0 : Median(build.checks),
                  build.finish.empty() ? 0.0 : Median(build.finish), Median(build.whole));
    }
    std::fflush(stdout);
  }
  DeleteTree(target);
}

bool Wanted(const std::wstring& only, const wchar_t* part) {
  if (only.empty()) return true;
  std::wstring list = L"," + only + L",";
  return list.find(L"," + std::wstring(part) + L",") != std::wstring::npos;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::printf("usage: bench_runner <work folder> [--rounds=N] [--only=parts] "
                "[--compare=<setup program>]\n");
    return 3;
  }
  std::wstring work = argv[1];
  int rounds = 5;
  std::wstring only, compare;
  for (int i = 2; i < argc; ++i) {
    std::wstring argument = argv[i];
    if (argument.rfind(L"--rounds=", 0) == 0) rounds = std::max(1, _wtoi(argument.c_str() + 9));
    if (argument.rfind(L"--only=", 0) == 0) only = argument.substr(7);
    if (argument.rfind(L"--compare=", 0) == 0) compare = argument.substr(10);
  }
  std::wstring here = ModuleFolder();
  Programs programs{Parent(here) + L"\\QuorvellaSetup.exe", here + L"\\ShellCopyReference.exe",
                    here + L"\\EmptyProgram.exe", compare};
  std::wstring stubs = Parent(here) + L"\\stubs";
  SimulateWindows10();
  CreateFolders(work);

  Payload payloads[] = {
      {L"browser-like", BrowserLikePlan, 1, work + L"\\dist-browser"},
      {L"many-small-files", ManySmallFilesPlan, 2, work + L"\\dist-many"},
      {L"tiny", TinyPlan, 3, work + L"\\dist-tiny"},
  };
  for (Payload& payload : payloads) GenerateFiles(&payload, stubs, payload.plan());

  if (Wanted(only, L"browser")) BenchPayload(payloads[0], programs, work, rounds);
  if (Wanted(only, L"many")) BenchPayload(payloads[1], programs, work, rounds);
  if (Wanted(only, L"fixed")) BenchFixedCost(payloads[2], programs, work, rounds * 4);
  if (Wanted(only, L"window")) BenchWindow(programs, payloads[0].distribution);
  if (Wanted(only, L"memory")) BenchMemory(programs, payloads[0], work, std::max(rounds, 5));
  if (Wanted(only, L"files")) BenchScaleOfFiles(programs, work, stubs, rounds);
  if (Wanted(only, L"steps")) {
    BenchSteps(payloads[2], programs, work, std::max(rounds, 5));
    BenchSteps(payloads[0], programs, work, rounds);
  }
  if (Wanted(only, L"scale")) {
    BenchScale();
    BenchRecordScale(payloads[2], programs, work, std::max(rounds, 3));
  }
  if (Wanted(only, L"nsis") || Wanted(only, L"nsis-many")) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // the comparison loads the links back
    if (Wanted(only, L"nsis")) {
      BenchPeer(payloads[0], programs, work, rounds);
      BenchPeer(payloads[2], programs, work, rounds * 4);
    }
    if (Wanted(only, L"nsis-many")) BenchPeer(payloads[1], programs, work, rounds);
    CoUninitialize();
  }
  return 0;
}
