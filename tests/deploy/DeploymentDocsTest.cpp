// The deployment guide, docs/deployment.md, checked against the program. The test reads the
// guide (copied into the programs' folder by the build), takes the winget manifest set, the
// Intune and Configuration Manager commands, their return codes, the detection rules and the
// version out of it, runs every documented switch and command as the tool would (as a standard
// user where the tool runs it as the user, and without administrator rights where an entry says
// it needs them), and checks every key, value name, value and code in them against what the
// installs write and return.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/ProductVersion.h"
#include "support/Distribution.h"
#include "support/FileSystem.h"
#include "support/InstallRecord.h"
#include "support/InstallTraces.h"
#include "support/DocumentParsing.h"
#include "support/RegistryProtection.h"
#include "support/RepositoryDocument.h"
#include "support/ScopedDrives.h"
#include "support/SetupProcess.h"
#include "support/StandardUser.h"

namespace {

using namespace testing_support;

constexpr char kGuide[] = "docs/deployment.md";

// `text` with its one `placeholder` replaced by `value`.
std::wstring Fill(std::wstring text, const std::wstring& placeholder, const std::wstring& value) {
  size_t at = text.find(placeholder);
  EXPECT_NE(at, std::wstring::npos) << Narrow(text) << " holds no " << Narrow(placeholder);
  if (at != std::wstring::npos) text.replace(at, placeholder.size(), value);
  return text;
}

std::wstring ExpandVariables(const std::wstring& text) {
  wchar_t expanded[1024] = {};
  EXPECT_GT(ExpandEnvironmentStringsW(text.c_str(), expanded, 1024), 0u) << Narrow(text);
  return expanded;
}

// What the guide says, read once per test.
struct Docs {
  std::string guide;
  Yaml version, locale, installer;  // the winget manifest set, by ManifestType

  // Deployment-tool install commands: the all-users (System) command and the per-user one.
  std::wstring allUsersCommand, oneUserCommand;
  // Return codes for Intune and Configuration Manager: {code, Intune type, ConfigMgr type}.
  std::vector<Row> returnCodes;

  struct RegistryRule {
    bool allUsers;
    bool fromWindows8;  // said to hold from Windows 8 on only
    HKEY root;
    std::wstring key, value, equals;
    std::string row;
  };
  std::vector<RegistryRule> registryRules;

  struct FileRule {
    bool allUsers;
    std::wstring folder;  // environment variables expanded
    std::wstring file;
  };
  std::vector<FileRule> fileRules;
};

HKEY RootNamed(const std::wstring& name) {
  if (name == L"HKEY_LOCAL_MACHINE") return HKEY_LOCAL_MACHINE;
  if (name == L"HKEY_CURRENT_USER") return HKEY_CURRENT_USER;
  ADD_FAILURE() << "not a registry root: " << Narrow(name);
  return nullptr;
}

Docs ReadDocs() {
  Docs docs;
  docs.guide = ReadRepositoryDocument(kGuide);
  EXPECT_EQ(Lines(docs.guide)[0], "# Deploying to many machines")
      << kGuide << " is not the deployment guide";

  for (const std::string& block : FencedBlocks(docs.guide, "yaml")) {
    Yaml manifest = YamlParser(block).Parse();
    const std::string type = manifest["ManifestType"].scalar;
    Yaml* slot = type == "version"         ? &docs.version
                 : type == "defaultLocale" ? &docs.locale
                 : type == "installer"     ? &docs.installer
                                           : nullptr;
    if (slot == nullptr) {
      ADD_FAILURE() << "a yaml block of ManifestType \"" << type << "\"";
      continue;
    }
    EXPECT_TRUE(slot->fields.empty()) << "two manifests of type " << type;
    *slot = manifest;
  }

  for (const Row& row : Table(docs.guide, {"install behaviour", "install command"})) {
    (StartsWith(row[0], "System") ? docs.allUsersCommand : docs.oneUserCommand) = Code(row[1]);
  }
  docs.returnCodes =
      Table(docs.guide, {"return code", "Intune code type", "Configuration Manager code type"});

  for (const Row& row :
       Table(docs.guide, {"install", "key path", "value name", "string equals"})) {
    std::wstring path = Code(row[1]);
    size_t separator = path.find(L'\\');
    docs.registryRules.push_back({StartsWith(row[0], "all users"),
                                  row[0].find("Windows 8 and later") != std::string::npos,
                                  RootNamed(path.substr(0, separator)), path.substr(separator + 1),
                                  Code(row[2]), Code(row[3]), row[0]});
  }
  for (const Row& row : Table(docs.guide, {"install", "folder", "file"})) {
    docs.fileRules.push_back(
        {StartsWith(row[0], "all users"), ExpandVariables(Code(row[1])), Code(row[2])});
  }
  return docs;
}

// ---------------------------------------------------------------------------------------------
// Reading back what an install left.

std::wstring ReadText(HKEY root, const std::wstring& key, const std::wstring& value) {
  wchar_t data[1024] = {};
  DWORD size = sizeof data - sizeof(wchar_t);
  LSTATUS status =
      RegGetValueW(root, key.c_str(), value.c_str(), RRF_RT_REG_SZ, nullptr, data, &size);
  if (status != ERROR_SUCCESS) return L"<missing: error " + std::to_wstring(status) + L">";
  return data;
}

bool KeyExists(HKEY root, const std::wstring& key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  RegCloseKey(opened);
  return true;
}

bool LogWritten(const std::wstring& path) { return !ReadTextFile(path).empty(); }

std::wstring KnownFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  EXPECT_EQ(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
  return path;
}

// The folders the documented commands install into without a folder of the test's own.
std::wstring AllUsersFolder() { return KnownFolder(CSIDL_PROGRAM_FILES) + L"\\Quorvella"; }
std::wstring OneUserFolder() { return KnownFolder(CSIDL_LOCAL_APPDATA) + L"\\Programs\\Quorvella"; }

void RemoveInstalledFolder(const std::wstring& folder) {
  if (!PathExists(folder)) return;
  std::wstring list = folder + L'\0';
  SHFILEOPSTRUCTW operation = {};
  operation.wFunc = FO_DELETE;
  operation.pFrom = list.c_str();
  operation.fFlags = FOF_NO_UI;
  SHFileOperationW(&operation);
  EXPECT_FALSE(PathExists(folder)) << Narrow(folder);
}

// Who a deployment tool runs its command as: an administrator (SYSTEM, or the test's own
// rights) or the signed-in user, who is a standard user.
enum class RunAs { kAdministrator, kStandardUser };

// The visible message boxes of any running QuorvellaSetup.exe (the per-user command starts it
// through cmd.exe).
std::vector<HWND> SetupBoxes() {
  struct Search {
    std::vector<HWND> found;
  } search;
  EnumWindows(
      [](HWND window, LPARAM parameter) -> BOOL {
        wchar_t className[16] = {};
        GetClassNameW(window, className, 16);
        if (wcscmp(className, L"#32770") != 0 || !IsWindowVisible(window)) return TRUE;
        DWORD processId = 0;
        GetWindowThreadProcessId(window, &processId);
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
        if (process == nullptr) return TRUE;
        wchar_t image[MAX_PATH] = {};
        DWORD length = MAX_PATH;
        bool setup = QueryFullProcessImageNameW(process, 0, image, &length) &&
                     length >= 18 && _wcsicmp(image + length - 18, L"QuorvellaSetup.exe") == 0;
        CloseHandle(process);
        if (setup) reinterpret_cast<Search*>(parameter)->found.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// How a command ran: its exit code and the message boxes setup showed meanwhile, each answered
// with OK as the user at the screen would.
struct CommandRun {
  DWORD code = STILL_ACTIVE;
  std::vector<std::string> boxes;
};

// Starts `commandLine` in `directory` as a deployment tool starts its install command, with
// setup seeing Windows 10 (or 7), as `user`.
CommandRun RunCommand(const std::wstring& commandLine, const std::wstring& directory,
                      bool windows7, RunAs user = RunAs::kAdministrator) {
  CommandRun run;
  const wchar_t* version = windows7 ? L"win7" : L"win10";
  EXPECT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\QuorvellaSetup.exe",
                            L"Version", REG_SZ, version,
                            static_cast<DWORD>((wcslen(version) + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  std::wstring line = commandLine;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  KernelHandle token;
  if (user == RunAs::kStandardUser) {
    token = MakeStandardUserToken();
    if (!token.Valid()) return run;
  }
  BOOL started = token.Valid()
                     ? CreateProcessAsUserW(token.Get(), nullptr, &line[0], nullptr, nullptr,
                                            FALSE, 0, nullptr, directory.c_str(), &startup,
                                            &process)
                     : CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr,
                                      directory.c_str(), &startup, &process);
  if (!started) {
    ADD_FAILURE() << "cannot start " << Narrow(commandLine) << ", error " << GetLastError();
    return run;
  }
  const ULONGLONG deadline = GetTickCount64() + 60000;
  std::vector<HWND> answered;
  DWORD waited = WAIT_TIMEOUT;
  while (waited == WAIT_TIMEOUT && GetTickCount64() < deadline) {
    for (HWND box : SetupBoxes()) {
      if (std::find(answered.begin(), answered.end(), box) != answered.end()) continue;
      answered.push_back(box);
      run.boxes.push_back(Describe(ReadMessageBox(box)));
      SetupProcess::Answer(box, IDOK);
    }
    waited = WaitForSingleObject(process.hProcess, 20);
  }
  if (waited == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &run.code);
  } else {
    ADD_FAILURE() << Narrow(commandLine) << " did not end";
    TerminateProcess(process.hProcess, 99);
    WaitForSingleObject(process.hProcess, 5000);  // before the test's folders go
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return run;
}

// The file a command line's "--log=" names, up to the argument's closing quote.
std::wstring LogOf(const std::wstring& commandLine) {
  size_t start = commandLine.find(L"--log=");
  if (start == std::wstring::npos) {
    ADD_FAILURE() << "no --log= in " << Narrow(commandLine);
    return L"";
  }
  start += 6;
  return ExpandVariables(commandLine.substr(start, commandLine.find(L'"', start) - start));
}

// A run of setup with `arguments` to its end, as `user`, pressing OK on any message box it shows
// (as a user in an interactive session would).
CommandRun RunToEnd(const std::wstring& arguments, const std::wstring& directory,
                    RunAs user = RunAs::kAdministrator) {
  SetupProcess setup(arguments, directory, WindowsVersion::kWin10, L"",
                     user == RunAs::kStandardUser ? SetupProcess::User::kStandard
                                                  : SetupProcess::User::kTests);
  CommandRun run;
  EXPECT_TRUE(setup.WaitForExit(60000)) << Narrow(arguments) << " did not end";
  run.code = setup.ExitCode();
  for (const MessageBoxSeen& box : setup.UnansweredBoxes()) run.boxes.push_back(Describe(box));
  return run;
}

// HKEY_LOCAL_MACHINE's keys protected as Windows protects them from a standard user, for a run
// as one.
class ProtectedMachineKeys {
 public:
  ProtectedMachineKeys()
      : keys_(HKEY_LOCAL_MACHINE, MachineKeysAnInstallWrites(), KeysProtected::kListedOnly) {}

 private:
  ScopedProtectedKeys keys_;
};

// Sends a message to a control of another process's window, giving up after ten seconds.
LRESULT SendToControl(HWND control, UINT message) {
  DWORD_PTR result = 0;
  EXPECT_NE(SendMessageTimeoutW(control, message, 0, 0, SMTO_ABORTIFHUNG, 10000, &result), 0);
  return static_cast<LRESULT>(result);
}

// ---------------------------------------------------------------------------------------------

class DeploymentDocsTest : public testing::Test {
 protected:
  void SetUp() override {
    docs_ = ReadDocs();
    // Without the guide every command below would be empty, and setup would open its window.
    ASSERT_FALSE(docs_.guide.empty());
    root_ = FreshTestFolder();
    // The content of the zip or the deployment tool's content folder.
    content_ = MakeDistribution(root_ + L"\\content");
    CopyFileOrFail(ProgramFolder() + L"\\QuorvellaSetup.exe",
                   content_.folder + L"\\QuorvellaSetup.exe");
    CleanUp();
  }
  void TearDown() override { CleanUp(); }

  void CleanUp() {
    RemoveRegistration();
    RemoveInstalledFolder(AllUsersFolder());
    RemoveInstalledFolder(OneUserFolder());
    for (const std::wstring* command : {&docs_.allUsersCommand, &docs_.oneUserCommand}) {
      if (!command->empty()) DeleteFileW(LogOf(*command).c_str());
    }
  }

  // The manifest's installer entry for the scope ("user" or "machine").
  const Yaml& Installer(const std::string& scope) {
    for (const Yaml& installer : docs_.installer["Installers"].items) {
      if (installer["Scope"].scalar == scope) return installer;
    }
    ADD_FAILURE() << "the manifest has no installer of scope " << scope;
    static const Yaml kMissing;
    return kMissing;
  }

  // The arguments winget gives the installer: the experience switch ("Silent",
  // "SilentWithProgress", or "Interactive" for "winget install -i", which an entry may leave
  // out: winget then gives none), the Log switch and, when a location is given, the
  // InstallLocation switch, in that order, with the placeholders filled in.
  std::wstring WingetArguments(const Yaml& installer, const std::string& experience,
                               const std::wstring& log, const std::wstring& location) {
    const Yaml& switches = installer["InstallerSwitches"];
    std::wstring arguments = experience == "Interactive" && !switches.Has(experience)
                                 ? L""
                                 : switches[experience].Text();
    arguments += L" " + Fill(switches["Log"].Text(), L"<LOGPATH>", log);
    if (!location.empty() && switches.Has("InstallLocation")) {
      arguments += L" " + Fill(switches["InstallLocation"].Text(), L"<INSTALLPATH>", location);
    }
    return arguments;
  }

  bool IsSuccessCode(DWORD code) {
    for (const Yaml& success : docs_.installer["InstallerSuccessCodes"].items) {
      if (success.scalar == std::to_string(code)) return true;
    }
    return false;
  }

  // Checks the registry detection rules of the scope against the registry, and that their key
  // is the Add/Remove Programs entry that the manifest's ProductCode and AppsAndFeaturesEntries
  // describe. On Windows 7 a rule said to hold from Windows 8 on is checked not to find the
  // install: an install for the current user there has no registry rule.
  void ExpectRegisteredAsDocumented(bool allUsers, bool windows7) {
    const std::wstring productCode = docs_.installer["ProductCode"].Text();
    const Yaml& entries = docs_.installer["AppsAndFeaturesEntries"];
    ASSERT_EQ(entries.items.size(), 1u);
    const Yaml& entry = entries.items[0];
    EXPECT_EQ(Narrow(entry["ProductCode"].Text()), Narrow(productCode));
    int matched = 0;
    for (const Docs::RegistryRule& rule : docs_.registryRules) {
      if (rule.allUsers != allUsers) continue;
      SCOPED_TRACE(rule.row);
      if (windows7 && rule.fromWindows8) {
        EXPECT_NE(Narrow(ReadText(rule.root, rule.key, rule.value)), Narrow(rule.equals))
            << "the rule finds an install that it is not documented for";
        continue;
      }
      ++matched;
      EXPECT_EQ(
          _wcsicmp(
              rule.key.c_str(),
              (L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + productCode).c_str()),
          0)
          << "the rule's key is not the entry named by ProductCode: " << Narrow(rule.key);
      EXPECT_EQ(Narrow(ReadText(rule.root, rule.key, rule.value)), Narrow(rule.equals));
      EXPECT_EQ(Narrow(ReadText(rule.root, rule.key, L"DisplayName")),
                Narrow(entry["DisplayName"].Text()));
      EXPECT_EQ(Narrow(ReadText(rule.root, rule.key, L"DisplayVersion")),
                Narrow(entry["DisplayVersion"].Text()));
      // The entry is under the documented root only.
      HKEY other = rule.root == HKEY_LOCAL_MACHINE ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
      EXPECT_FALSE(KeyExists(other, rule.key)) << "also under the other root";
    }
    EXPECT_EQ(matched, !allUsers && windows7 ? 0 : 1)
        << "registry rules for " << (allUsers ? "all users" : "one user")
        << (windows7 ? " on Windows 7" : "");
  }

  // The file detection rule's folder for the scope.
  std::wstring DocumentedFolder(bool allUsers) {
    for (const Docs::FileRule& rule : docs_.fileRules) {
      if (rule.allUsers == allUsers) {
        EXPECT_EQ(Narrow(rule.file), "chrome.exe");
        return rule.folder;
      }
    }
    ADD_FAILURE() << "no file rule for " << (allUsers ? "all users" : "one user");
    return L"";
  }

  Docs docs_;
  std::wstring root_;
  Distribution content_;
};

TEST_F(DeploymentDocsTest, TheManifestsDescribeOnePackageAroundTheSetupProgram) {
  for (const Yaml* manifest : {&docs_.version, &docs_.locale, &docs_.installer}) {
    SCOPED_TRACE((*manifest)["ManifestType"].scalar);
    EXPECT_EQ((*manifest)["ManifestVersion"].scalar, "1.28.0");
    EXPECT_EQ((*manifest)["PackageIdentifier"].scalar, docs_.version["PackageIdentifier"].scalar);
    EXPECT_EQ((*manifest)["PackageVersion"].scalar, docs_.version["PackageVersion"].scalar);
  }
  EXPECT_EQ(docs_.locale["PackageLocale"].scalar, docs_.version["DefaultLocale"].scalar);
  for (const char* field : {"Publisher", "PackageName", "License", "ShortDescription"}) {
    EXPECT_FALSE(docs_.locale[field].scalar.empty()) << field;
  }

  // The zip holds the setup program under the name the build gives it.
  EXPECT_EQ(docs_.installer["InstallerType"].scalar, "zip");
  EXPECT_EQ(docs_.installer["NestedInstallerType"].scalar, "exe");
  const Yaml& nested = docs_.installer["NestedInstallerFiles"];
  ASSERT_EQ(nested.items.size(), 1u);
  const std::wstring program = nested.items[0]["RelativeFilePath"].Text();
  EXPECT_TRUE(IsFile(ProgramFolder() + L"\\" + program)) << Narrow(program);
  EXPECT_TRUE(IsFile(ProgramFolder() + L"\\QuorvellaSetup.exe"));

  const Yaml& installers = docs_.installer["Installers"];
  ASSERT_EQ(installers.items.size(), 2u);
  for (const Yaml& installer : installers.items) {
    SCOPED_TRACE(installer["Scope"].scalar);
    EXPECT_EQ(installer["Architecture"].scalar, "x64");
    EXPECT_TRUE(StartsWith(installer["InstallerUrl"].scalar, "https://"));
    const std::string hash = installer["InstallerSha256"].scalar;
    EXPECT_EQ(hash.size(), 64u);
    EXPECT_EQ(hash.find_first_not_of("0123456789abcdefABCDEF"), std::string::npos) << hash;
    // YAML reads a hash of digits alone as a number.
    EXPECT_TRUE(installer["InstallerSha256"].quoted) << "the hash is not quoted";
    const bool machine = installer["Scope"].scalar == "machine";
    const Yaml& switches = installer["InstallerSwitches"];
    for (const char* experience : {"Silent", "SilentWithProgress"}) {
      const std::string text = switches[experience].scalar;
      EXPECT_NE(text.find("--silent"), std::string::npos) << experience;
      EXPECT_EQ(text.find("--system-level") != std::string::npos, machine) << experience;
    }
    // "winget install -i" asks for the window: the entry's Interactive switch (which the user
    // entry may leave out) never holds "--silent", and holds "--system-level" for all users.
    if (machine || switches.Has("Interactive")) {
      const std::string interactive = switches["Interactive"].scalar;
      EXPECT_EQ(interactive.find("--silent"), std::string::npos) << interactive;
      EXPECT_EQ(interactive.find("--system-level") != std::string::npos, machine) << interactive;
    }
    // winget elevates an installer only when its entry asks for it: the machine entry must
    // (without administrator rights setup refuses it, as the return codes test shows); the user
    // entry needs no elevation (a standard user installs through it, as the next test shows).
    const std::string elevation =
        installer.Has("ElevationRequirement") ? installer["ElevationRequirement"].scalar : "";
    EXPECT_EQ(elevation, machine ? "elevationRequired" : "");
  }
  EXPECT_EQ(Installer("user")["Scope"].scalar, "user");
  EXPECT_EQ(Installer("machine")["Scope"].scalar, "machine");
}

// winget and the deployment tools wait for the command they started, and a box of setup there
// would wait for a click until the tool gives up: every unattended switch set that winget or a
// tool passes carries --no_message_boxes. The case that shows it: winget's user entry without
// --location on a machine without Quorvella ends with 5 and shows no box.
TEST_F(DeploymentDocsTest, EveryUnattendedCommandOfTheDocumentsShowsNoMessageBox) {
  std::vector<std::pair<std::string, std::wstring>> commands = {
      {"the System install command", docs_.allUsersCommand},
      {"the User install command", docs_.oneUserCommand},
  };
  for (const Yaml& installer : docs_.installer["Installers"].items) {
    for (const auto& field : installer["InstallerSwitches"].fields) {
      commands.push_back({installer["Scope"].scalar + " entry, " + field.first, field.second.Text()});
    }
  }
  int unattended = 0;
  for (const auto& command : commands) {
    if (command.second.find(L"--silent") == std::wstring::npos) continue;
    ++unattended;
    EXPECT_NE(command.second.find(L"--no_message_boxes"), std::wstring::npos)
        << command.first << ": " << Narrow(command.second);
  }
  EXPECT_GE(unattended, 6) << "unattended commands: two winget entries with Silent and "
                              "SilentWithProgress, and the two deployment-tool commands";

  RemoveRegistration();
  const std::wstring log = root_ + L"\\first install.log";
  CommandRun run = RunToEnd(WingetArguments(Installer("user"), "Silent", log, L""), content_.folder);
  EXPECT_EQ(run.code, 5u);
  EXPECT_EQ(run.boxes, std::vector<std::string>());
  EXPECT_NE(ReadTextFile(log).find("Message box not shown: [Quorvella Setup] Failed to specify a "
                                   "valid path"),
            std::string::npos)
      << ReadTextFile(log);
}

// The version the guide gives everywhere is the one setup writes into the Add/Remove Programs
// entry: the manifest's DisplayVersion and PackageVersion (all numbers: " R" written as "."), the
// zip's name in its address, and the registry detection rules, which would otherwise take every
// install for an older one.
TEST_F(DeploymentDocsTest, TheGuidesVersionIsTheOneSetupWrites) {
  const std::string version = Narrow(kProductVersion);
  std::string packageVersion = version;
  const size_t release = packageVersion.find(" R");
  ASSERT_NE(release, std::string::npos) << version;
  packageVersion.replace(release, 2, ".");

  EXPECT_EQ(docs_.version["PackageVersion"].scalar, packageVersion);
  const Yaml& entries = docs_.installer["AppsAndFeaturesEntries"];
  ASSERT_EQ(entries.items.size(), 1u);
  EXPECT_EQ(entries.items[0]["DisplayVersion"].scalar, version);
  for (const Yaml& installer : docs_.installer["Installers"].items) {
    EXPECT_NE(installer["InstallerUrl"].scalar.find("-" + packageVersion + ".zip"),
              std::string::npos)
        << installer["InstallerUrl"].scalar;
  }
  ASSERT_EQ(docs_.registryRules.size(), 2u);
  for (const Docs::RegistryRule& rule : docs_.registryRules) {
    EXPECT_EQ(Narrow(rule.value), "DisplayVersion") << rule.row;
    EXPECT_EQ(Narrow(rule.equals), version) << rule.row;
  }
}

// Each installer entry with each experience switch, as winget runs it: the user entry without
// elevation, as a standard user (HKEY_LOCAL_MACHINE's keys protected as Windows protects them),
// the machine entry elevated, as its ElevationRequirement asks. The success code, no box, the
// folder, the Add/Remove Programs entry the manifest names, the detection rule, the log.
TEST_F(DeploymentDocsTest, EachWingetInstallerInstallsWhereAndAsTheDocumentsSay) {
  const std::wstring location = root_ + L"\\Apps Folder\\Quorvella";
  for (const char* scope : {"user", "machine"}) {
    for (const char* experience : {"Silent", "SilentWithProgress"}) {
      SCOPED_TRACE(std::string(scope) + ", " + experience);
      CleanUp();
      const bool allUsers = std::string(scope) == "machine";
      const std::wstring log =
          root_ + L"\\winget logs\\" + Widen(scope) + L" " + Widen(experience) + L".log";
      CreateFolders(root_ + L"\\winget logs");
      const std::wstring arguments = WingetArguments(Installer(scope), experience, log, location);

      std::optional<ProtectedMachineKeys> machine;
      if (!allUsers) machine.emplace();
      CommandRun run = RunToEnd(arguments, content_.folder,
                                allUsers ? RunAs::kAdministrator : RunAs::kStandardUser);
      machine.reset();
      EXPECT_TRUE(IsSuccessCode(run.code)) << "exit code " << run.code;
      EXPECT_EQ(run.boxes, std::vector<std::string>());
      const std::wstring folder = allUsers ? DocumentedFolder(true) : location;
      EXPECT_EQ(ListTree(folder), InstalledTree()) << Narrow(folder);
      EXPECT_FALSE(allUsers && PathExists(location)) << "the machine scope took the location";
      ExpectRegisteredAsDocumented(allUsers, false);
      EXPECT_TRUE(LogWritten(log)) << Narrow(log);
      if (!allUsers) DeleteTestTree(location);
    }
  }
}

// winget upgrade gives no --location: setup finds the earlier per-user install's folder itself
// and keeps what the user put there.
TEST_F(DeploymentDocsTest, AnUpgradeWithoutALocationReplacesTheEarlierInstall) {
  const Yaml& user = Installer("user");
  const std::wstring location = root_ + L"\\Apps Folder\\Quorvella";
  const std::wstring log = root_ + L"\\upgrade.log";
  SetupOutcome first = RunSetup(WingetArguments(user, "Silent", log, location), content_.folder);
  ASSERT_TRUE(IsSuccessCode(first.exitCode)) << "exit code " << first.exitCode;
  WriteTextFile(location + L"\\notes of the user.txt", "mine");
  DeleteFileW(log.c_str());

  SetupOutcome upgrade = RunSetup(WingetArguments(user, "Silent", log, L""), content_.folder);
  EXPECT_TRUE(IsSuccessCode(upgrade.exitCode)) << "exit code " << upgrade.exitCode;
  EXPECT_EQ(ListTree(location), With(InstalledTree(), {L"notes of the user.txt"}));
  ExpectRegisteredAsDocumented(false, false);
  EXPECT_TRUE(LogWritten(log));
}

// "winget install -i" with each entry, its arguments built as winget builds them: the window
// opens for the entry's scope, with that scope's folder proposed (the window does not take
// --location), and writes the log; closed, it ends with 0 and has installed nothing. The folder
// proposed for the current user is the one the per-user file detection rule looks in.
TEST_F(DeploymentDocsTest, EachInteractiveSwitchOpensTheWindowForItsEntrysScope) {
  constexpr int kIdCurrentUser = 1010, kIdAllUsers = 1011;
  const std::wstring location = root_ + L"\\Apps Folder\\Quorvella";
  const struct {
    const char* scope;
    int checked;
    int unchecked;
    std::wstring proposal;
  } cases[] = {
      {"user", kIdCurrentUser, kIdAllUsers, DocumentedFolder(false)},
      {"machine", kIdAllUsers, kIdCurrentUser, AllUsersFolder()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scope);
    const std::wstring log = root_ + L"\\interactive " + Widen(c.scope) + L".log";
    SetupProcess setup(WingetArguments(Installer(c.scope), "Interactive", log, location),
                       content_.folder);
    HWND window = setup.WaitForWindow(L"MyWindowClass");
    ASSERT_NE(window, nullptr) << "no setup window";
    EXPECT_EQ(SendToControl(GetDlgItem(window, c.checked), BM_GETCHECK), BST_CHECKED);
    EXPECT_EQ(SendToControl(GetDlgItem(window, c.unchecked), BM_GETCHECK), BST_UNCHECKED);
    const std::wstring proposed = WindowText(FindWindowExW(window, nullptr, L"Edit", nullptr));
    EXPECT_EQ(_wcsicmp(proposed.c_str(), c.proposal.c_str()), 0) << Narrow(proposed);
    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(setup.WaitForExit());
    EXPECT_EQ(setup.ExitCode(), 0u);
    EXPECT_TRUE(LogWritten(log)) << Narrow(log);
    EXPECT_FALSE(PathExists(location));
    EXPECT_FALSE(PathExists(c.proposal));
  }
}

// The Intune and Configuration Manager commands, started in the content folder as the tools
// run them (the per-user one as the user, a standard user), with the code the return-code
// table calls success, no box, the detection rules of the scope and the log they name. On
// Windows 7 the file rule is the one for a per-user install; it runs with the test's own
// rights there, since under Wine a standard user may create the keys below HKEY_LOCAL_MACHINE
// that Windows 7 would refuse (that case, which ends with 8, is tested in process).
TEST_F(DeploymentDocsTest, TheDeploymentToolCommandsInstallWhereTheirDetectionRulesLook) {
  std::vector<DWORD> successCodes;
  for (const Row& row : docs_.returnCodes) {
    if (row[1] == "Success" && row[2] == "Success") successCodes.push_back(std::stoul(row[0]));
  }
  const struct {
    const char* what;
    const std::wstring& command;
    bool allUsers;
    bool windows7;
    RunAs user;
  } runs[] = {
      {"all users", docs_.allUsersCommand, true, false, RunAs::kAdministrator},
      {"one user", docs_.oneUserCommand, false, false, RunAs::kStandardUser},
      {"one user, Windows 7", docs_.oneUserCommand, false, true, RunAs::kAdministrator},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(std::string(run.what) + ": " + Narrow(run.command));
    CleanUp();
    std::optional<ProtectedMachineKeys> machine;
    if (run.user == RunAs::kStandardUser) machine.emplace();
    const CommandRun result = RunCommand(run.command, content_.folder, run.windows7, run.user);
    machine.reset();
    EXPECT_NE(std::find(successCodes.begin(), successCodes.end(), result.code),
              successCodes.end())
        << "exit code " << result.code;
    EXPECT_EQ(result.boxes, std::vector<std::string>());
    const std::wstring folder = DocumentedFolder(run.allUsers);
    EXPECT_EQ(ListTree(folder), InstalledTree()) << Narrow(folder);
    ExpectRegisteredAsDocumented(run.allUsers, run.windows7);
    EXPECT_TRUE(LogWritten(LogOf(run.command))) << Narrow(LogOf(run.command));
  }
}

// Every ExpectedReturnCodes entry is the code setup gives for a case of its kind, each kind of
// failure setup has a code for is in the manifest, and the code Intune and Configuration Manager
// retry is the one for a browser that is running.
TEST_F(DeploymentDocsTest, EachDocumentedReturnCodeIsWhatSetupGivesForItsCase) {
  SKIP_WITHOUT_TMPFS_DRIVES();
  const std::wstring location = root_ + L"\\Apps Folder\\Quorvella";
  const std::wstring log = root_ + L"\\failures.log";
  auto run = [&](const char* scope, const std::wstring& target, const std::wstring& directory,
                 RunAs user = RunAs::kAdministrator) {
    DeleteFileW(log.c_str());
    DWORD code = RunToEnd(WingetArguments(Installer(scope), "Silent", log, target), directory,
                          user).code;
    EXPECT_TRUE(LogWritten(log)) << "no log of the run into " << Narrow(target);
    return code;
  };

  struct Case {
    const char* response;
    const char* what;
    DWORD code;
  };
  std::vector<Case> cases;
  {
    // The earlier install, made by setup, with a file in use as by a running browser; once the
    // file is closed the same command goes through.
    ASSERT_TRUE(IsSuccessCode(run("user", location, content_.folder)));
    HANDLE file = CreateFileW((location + L"\\chrome.exe").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    cases.push_back({"packageInUse", "a file of the earlier install in use",
                     run("user", location, content_.folder)});
    CloseHandle(file);
    EXPECT_TRUE(IsSuccessCode(run("user", location, content_.folder))) << "the retry failed";
    DeleteTestTree(location);
  }
  {
    Distribution large = MakeDistribution(root_ + L"\\large content");
    WriteTextFile(large.payload + L"\\resources.pak", std::string(2 * 1024 * 1024, 'r'));
    ScopedTmpfsDrive drive(L'K', "size=1m");
    ASSERT_TRUE(drive.Ready());
    cases.push_back(
        {"diskFull", "a 1 MB drive", run("user", drive.Root() + L"\\Quorvella", large.folder)});
  }
  cases.push_back({"invalidParameter", "a refused folder",
                   run("user", KnownFolder(CSIDL_WINDOWS), content_.folder)});
  EXPECT_NE(ReadTextFile(log).find("Quorvella cannot be installed into the folder"),
            std::string::npos)
      << "the refusal's text is not in the log";
  RemoveRegistration();  // the earlier install above is gone with its folder
  cases.push_back({"invalidParameter", "no folder and no earlier install",
                   run("user", L"", content_.folder)});
  const std::wstring empty = root_ + L"\\no content";
  CreateFolders(empty);
  cases.push_back({"contactSupport", "no payload folder in the current directory",
                   run("user", location, empty)});
  {
    // The machine entry without the elevation it asks for, as a standard user.
    ProtectedMachineKeys machine;
    cases.push_back({"blockedByPolicy", "an install for all users without administrator rights",
                     run("machine", L"", content_.folder, RunAs::kStandardUser)});
    EXPECT_NE(ReadTextFile(log).find("needs administrator rights"), std::string::npos)
        << "the refusal's text is not in the log";
    EXPECT_FALSE(PathExists(AllUsersFolder())) << "the refused run installed";
    EXPECT_EQ(RegistrationFound(), std::vector<std::wstring>()) << "the refused run registered";
  }
  EXPECT_FALSE(PathExists(location)) << "a failed run installed";
  {
    // The files installed, the client key not: its parent is volatile, as a key that may not
    // be written.
    ScopedVolatileKey startMenu(HKEY_CURRENT_USER, L"SOFTWARE\\Clients\\StartMenuInternet");
    ASSERT_TRUE(startMenu.Ready());
    cases.push_back({"contactSupport", "an install that could not create its client key",
                     run("user", location, content_.folder)});
    EXPECT_EQ(ListTree(location), InstalledTree()) << "the files are not in place";
    DeleteTestTree(location);
    RemoveRegistration();
  }

  const Yaml& expected = docs_.installer["ExpectedReturnCodes"];
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.response) + ": " + c.what + ", exit code " +
                 std::to_string(c.code));
    int documented = 0;
    for (const Yaml& entry : expected.items) {
      if (entry["InstallerReturnCode"].scalar != std::to_string(c.code)) continue;
      ++documented;
      EXPECT_EQ(entry["ReturnResponse"].scalar, c.response);
    }
    EXPECT_EQ(documented, 1) << "ExpectedReturnCodes entries for the code";
    EXPECT_FALSE(IsSuccessCode(c.code));
  }
  for (const Yaml& entry : expected.items) {
    const std::string code = entry["InstallerReturnCode"].scalar;
    EXPECT_TRUE(std::any_of(cases.begin(), cases.end(),
                            [&](const Case& c) { return std::to_string(c.code) == code; }))
        << "no case for the documented code " << code;
  }

  for (const Row& row : docs_.returnCodes) {
    if (row[1] != "Retry") continue;
    EXPECT_EQ(row[2], "Fast Retry");
    EXPECT_EQ(row[0], std::to_string(cases.front().code)) << "the code to retry";
  }
}

// The codes of the deployment tools' table that are neither success nor retry, each from the
// documented command in its case, both run as the signed-in (standard) user on that user's
// visible desktop: the all-users command where the User install behaviour was chosen for it,
// and the per-user command that cannot create its client key. Neither shows a box that would
// wait for a click; the log has the text of the box not shown.
TEST_F(DeploymentDocsTest, TheToolsFailureCodesAreWhatTheCommandsGiveForTheirCases) {
  struct Case {
    const char* what;
    CommandRun run;
    std::string logged;  // the log, with the text of the box not shown
  };
  std::vector<Case> cases;
  {
    ProtectedMachineKeys machine;
    cases.push_back({"the all-users command without administrator rights",
                     RunCommand(docs_.allUsersCommand, content_.folder, false,
                                RunAs::kStandardUser),
                     ReadTextFile(LogOf(docs_.allUsersCommand))});
    EXPECT_FALSE(PathExists(DocumentedFolder(true))) << "the refused run installed";
    EXPECT_EQ(RegistrationFound(), std::vector<std::wstring>()) << "the refused run registered";
  }
  {
    ScopedVolatileKey startMenu(HKEY_CURRENT_USER, L"SOFTWARE\\Clients\\StartMenuInternet");
    ASSERT_TRUE(startMenu.Ready());
    cases.push_back({"the per-user command that cannot create the client key",
                     RunCommand(docs_.oneUserCommand, content_.folder, false,
                                RunAs::kStandardUser),
                     ReadTextFile(LogOf(docs_.oneUserCommand))});
    EXPECT_EQ(ListTree(DocumentedFolder(false)), InstalledTree()) << "the files are not in place";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", exit code " + std::to_string(c.run.code));
    EXPECT_EQ(c.run.boxes, std::vector<std::string>()) << "a box waited for a click";
    EXPECT_NE(c.logged.find("Message box not shown: [Quorvella Setup]"), std::string::npos)
        << c.logged;
    int documented = 0;
    for (const Row& row : docs_.returnCodes) {
      if (row[0] != std::to_string(c.run.code)) continue;
      ++documented;
      EXPECT_EQ(row[1], "Failed");
      EXPECT_EQ(row[2], "Failure");
    }
    EXPECT_EQ(documented, 1) << "rows for the code in the tools' table";
  }
  for (const Row& row : docs_.returnCodes) {
    if (row[1] == "Success" || row[1] == "Retry") continue;
    EXPECT_TRUE(std::any_of(cases.begin(), cases.end(),
                            [&](const Case& c) { return std::to_string(c.run.code) == row[0]; }))
        << "no case for the documented code " << row[0];
  }
}

}  // namespace
