// The README's "Deploying to many machines" section checked against the program. The test reads
// the README (copied into the fixtures folder by the build), takes the winget manifest set, the
// Intune and Configuration Manager commands, their return codes and the detection rules out of
// it, runs every documented switch and command as the tool would, and checks every key, value
// name, value and code in them against what the installs write and return.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/Distribution.h"
#include "support/FileSystem.h"
#include "support/InstallRecord.h"
#include "support/InstallTraces.h"
#include "support/ScopedDrives.h"
#include "support/SetupProcess.h"

namespace {

using namespace testing_support;

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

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

// ---------------------------------------------------------------------------------------------
// The README: fenced blocks, tables, and the YAML subset the manifests are written in.

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The contents of every fenced block opened with "```<language>", in the order they come.
std::vector<std::string> FencedBlocks(const std::string& readme, const std::string& language) {
  std::vector<std::string> blocks;
  bool inside = false, wanted = false;
  for (const std::string& line : Lines(readme)) {
    if (StartsWith(line, "```")) {
      wanted = !inside && line == "```" + language;
      if (wanted) blocks.emplace_back();
      inside = !inside;
    } else if (inside && wanted) {
      blocks.back() += line + "\n";
    }
  }
  return blocks;
}

using Row = std::vector<std::string>;

Row Cells(const std::string& line) {
  Row cells;
  size_t start = line.find('|') + 1;
  for (size_t bar = line.find('|', start); bar != std::string::npos; bar = line.find('|', start)) {
    cells.push_back(Trim(line.substr(start, bar - start)));
    start = bar + 1;
  }
  return cells;
}

// The body rows of the README's table whose header row is `header`.
std::vector<Row> Table(const std::string& readme, const Row& header) {
  std::vector<Row> rows;
  std::vector<std::string> lines = Lines(readme);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!StartsWith(lines[i], "|") || Cells(lines[i]) != header) continue;
    for (i += 2; i < lines.size() && StartsWith(lines[i], "|"); ++i) {
      rows.push_back(Cells(lines[i]));
      EXPECT_EQ(rows.back().size(), header.size()) << lines[i];
    }
    return rows;
  }
  ADD_FAILURE() << "the README has no table with the header row |" << header[0] << "|...";
  return rows;
}

// The text of a table cell that is one code span.
std::wstring Code(const std::string& cell) {
  bool span = cell.size() >= 2 && cell.front() == '`' && cell.back() == '`' &&
              cell.find('`', 1) == cell.size() - 1;
  EXPECT_TRUE(span) << "not one code span: " << cell;
  return span ? Widen(cell.substr(1, cell.size() - 2)) : Widen(cell);
}

// A YAML node: a scalar, a mapping (fields in the order written) or a sequence. Enough for the
// manifests: block mappings and sequences, plain and quoted scalars, flow sequences of plain
// scalars, whole-line comments.
struct Yaml {
  std::string scalar;
  std::vector<std::pair<std::string, Yaml>> fields;
  std::vector<Yaml> items;

  bool Has(const std::string& key) const {
    return std::any_of(
        fields.begin(), fields.end(),
        [&](const std::pair<std::string, Yaml>& field) { return field.first == key; });
  }
  // The field `key`; fails the test (naming the key) and gives an empty node when it is missing.
  const Yaml& operator[](const std::string& key) const {
    for (const auto& field : fields) {
      if (field.first == key) return field.second;
    }
    ADD_FAILURE() << "the manifest has no field " << key;
    static const Yaml kMissing;
    return kMissing;
  }
  std::wstring Text() const { return Widen(scalar); }
};

std::string Unquote(const std::string& text) {
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
    std::string inner = text.substr(1, text.size() - 2), result;
    for (size_t i = 0; i < inner.size(); ++i) {
      result += inner[i];
      if (inner[i] == '\'' && i + 1 < inner.size() && inner[i + 1] == '\'') ++i;
    }
    return result;
  }
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    std::string inner = text.substr(1, text.size() - 2), result;
    for (size_t i = 0; i < inner.size(); ++i) {
      if (inner[i] == '\\' && i + 1 < inner.size()) ++i;
      result += inner[i];
    }
    return result;
  }
  return text;
}

class YamlParser {
 public:
  explicit YamlParser(const std::string& text) {
    for (const std::string& line : Lines(text)) {
      std::string content = Trim(line);
      if (content.empty() || content[0] == '#') continue;
      lines_.push_back({static_cast<int>(line.find_first_not_of(' ')), content});
    }
  }

  Yaml Parse() {
    Yaml document = Block(0);
    EXPECT_EQ(next_, lines_.size()) << "cannot read the manifest from: " << lines_[next_].text;
    return document;
  }

 private:
  struct Line {
    int indent;
    std::string text;
  };

  static Yaml Scalar(const std::string& text) {
    Yaml node;
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
      std::string inner = text.substr(1, text.size() - 2);
      for (size_t start = 0; start <= inner.size();) {
        size_t comma = std::min(inner.find(',', start), inner.size());
        Yaml item;
        item.scalar = Unquote(Trim(inner.substr(start, comma - start)));
        if (!item.scalar.empty()) node.items.push_back(item);
        start = comma + 1;
      }
      return node;
    }
    node.scalar = Unquote(text);
    return node;
  }

  // The node whose lines are indented by `indent`.
  Yaml Block(int indent) {
    Yaml node;
    while (next_ < lines_.size() && lines_[next_].indent == indent) {
      Line& line = lines_[next_];
      if (StartsWith(line.text, "- ")) {
        // The item's own lines follow its first line at the indent of the text after "- ".
        line.text = Trim(line.text.substr(2));
        line.indent = indent + 2;
        node.items.push_back(Block(indent + 2));
        continue;
      }
      size_t colon = line.text.find(": ");
      if (colon == std::string::npos && line.text.back() == ':') colon = line.text.size() - 1;
      if (colon == std::string::npos) {
        ++next_;
        node.scalar = Unquote(line.text);
        return node;
      }
      std::string key = line.text.substr(0, colon);
      std::string rest = Trim(line.text.substr(colon + 1));
      ++next_;
      if (!rest.empty()) {
        node.fields.emplace_back(key, Scalar(rest));
      } else if (next_ < lines_.size() && lines_[next_].indent > indent) {
        node.fields.emplace_back(key, Block(lines_[next_].indent));
      } else {
        node.fields.emplace_back(key, Yaml());
      }
    }
    return node;
  }

  std::vector<Line> lines_;
  size_t next_ = 0;
};

// What the README says, read once per test.
struct Docs {
  std::string readme;
  Yaml version, locale, installer;  // the winget manifest set, by ManifestType

  // Deployment-tool install commands: the all-users (System) command and the per-user one.
  std::wstring allUsersCommand, oneUserCommand;
  // Return codes for Intune and Configuration Manager: {code, Intune type, ConfigMgr type}.
  std::vector<Row> returnCodes;

  struct RegistryRule {
    bool allUsers;
    bool beforeWindows8;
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
  docs.readme = ReadTextFile(ProgramFolder() + L"\\fixtures\\README.md");
  EXPECT_NE(docs.readme.find("## Deploying to many machines"), std::string::npos)
      << "fixtures\\README.md is missing or has no deployment section";

  for (const std::string& block : FencedBlocks(docs.readme, "yaml")) {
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

  for (const Row& row : Table(docs.readme, {"install behaviour", "install command"})) {
    (StartsWith(row[0], "System") ? docs.allUsersCommand : docs.oneUserCommand) = Code(row[1]);
  }
  docs.returnCodes =
      Table(docs.readme, {"return code", "Intune code type", "Configuration Manager code type"});

  for (const Row& row :
       Table(docs.readme, {"install", "key path", "value name", "string equals"})) {
    std::wstring path = Code(row[1]);
    size_t separator = path.find(L'\\');
    docs.registryRules.push_back({StartsWith(row[0], "all users"),
                                  row[0].find("before Windows 8") != std::string::npos,
                                  RootNamed(path.substr(0, separator)), path.substr(separator + 1),
                                  Code(row[2]), Code(row[3]), row[0]});
  }
  for (const Row& row : Table(docs.readme, {"install", "folder", "file"})) {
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

// Starts `commandLine` in `directory` as a deployment tool starts its install command, with
// setup seeing Windows 10 (or 7), and gives its exit code.
DWORD RunCommand(const std::wstring& commandLine, const std::wstring& directory, bool windows7) {
  const wchar_t* version = windows7 ? L"win7" : L"win10";
  EXPECT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\QuorvellaSetup.exe",
                            L"Version", REG_SZ, version,
                            static_cast<DWORD>((wcslen(version) + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  std::wstring line = commandLine;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, directory.c_str(),
                      &startup, &process)) {
    ADD_FAILURE() << "cannot start " << Narrow(commandLine) << ", error " << GetLastError();
    return STILL_ACTIVE;
  }
  DWORD code = STILL_ACTIVE;
  if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &code);
  } else {
    ADD_FAILURE() << Narrow(commandLine) << " did not end";
    TerminateProcess(process.hProcess, 99);
    WaitForSingleObject(process.hProcess, 5000);  // before the test's folders go
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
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

// A run of setup to its end, pressing OK on any message box it shows (as a user in an
// interactive session would).
DWORD RunToEnd(const std::wstring& arguments, const std::wstring& directory) {
  SetupProcess setup(arguments, directory);
  EXPECT_TRUE(setup.WaitForExit(60000)) << Narrow(arguments) << " did not end";
  return setup.ExitCode();
}

// ---------------------------------------------------------------------------------------------

class DeploymentDocsTest : public testing::Test {
 protected:
  void SetUp() override {
    docs_ = ReadDocs();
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

  // The arguments winget gives the installer: the experience switch ("Silent" or
  // "SilentWithProgress"), the Log switch and, when a location is given, the InstallLocation
  // switch, in that order, with the placeholders filled in.
  std::wstring WingetArguments(const Yaml& installer, const std::string& experience,
                               const std::wstring& log, const std::wstring& location) {
    const Yaml& switches = installer["InstallerSwitches"];
    std::wstring arguments = switches[experience].Text();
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
  // describe.
  void ExpectRegisteredAsDocumented(bool allUsers, bool windows7) {
    const std::wstring productCode = docs_.installer["ProductCode"].Text();
    const Yaml& entries = docs_.installer["AppsAndFeaturesEntries"];
    ASSERT_EQ(entries.items.size(), 1u);
    const Yaml& entry = entries.items[0];
    EXPECT_EQ(Narrow(entry["ProductCode"].Text()), Narrow(productCode));
    int matched = 0;
    for (const Docs::RegistryRule& rule : docs_.registryRules) {
      if (rule.allUsers != allUsers || (!allUsers && rule.beforeWindows8 != windows7)) continue;
      ++matched;
      SCOPED_TRACE(rule.row);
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
    EXPECT_EQ(matched, 1) << "registry rules for " << (allUsers ? "all users" : "one user")
                          << (windows7 ? " before Windows 8" : "");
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
    const bool machine = installer["Scope"].scalar == "machine";
    for (const char* experience : {"Silent", "SilentWithProgress"}) {
      const std::string switches = installer["InstallerSwitches"][experience].scalar;
      EXPECT_NE(switches.find("--silent"), std::string::npos) << experience;
      EXPECT_EQ(switches.find("--system-level") != std::string::npos, machine) << experience;
    }
  }
  EXPECT_EQ(Installer("user")["Scope"].scalar, "user");
  EXPECT_EQ(Installer("machine")["Scope"].scalar, "machine");
}

// Each installer entry with each experience switch, as winget runs it: the success code, the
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

      SetupOutcome outcome = RunSetup(arguments, content_.folder);
      EXPECT_TRUE(IsSuccessCode(outcome.exitCode)) << "exit code " << outcome.exitCode;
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

// The Intune and Configuration Manager commands, started in the content folder: the code the
// return-code table calls success, the detection rules of the scope, the log they name.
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
  } runs[] = {
      {"all users", docs_.allUsersCommand, true, false},
      {"one user", docs_.oneUserCommand, false, false},
      {"one user, Windows 7", docs_.oneUserCommand, false, true},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(std::string(run.what) + ": " + Narrow(run.command));
    CleanUp();
    const DWORD code = RunCommand(run.command, content_.folder, run.windows7);
    EXPECT_NE(std::find(successCodes.begin(), successCodes.end(), code), successCodes.end())
        << "exit code " << code;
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
  const Yaml& user = Installer("user");
  const std::wstring location = root_ + L"\\Apps Folder\\Quorvella";
  const std::wstring log = root_ + L"\\failures.log";
  auto run = [&](const std::wstring& target, const std::wstring& directory) {
    DeleteFileW(log.c_str());
    DWORD code = RunToEnd(WingetArguments(user, "Silent", log, target), directory);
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
    ASSERT_TRUE(IsSuccessCode(run(location, content_.folder)));
    HANDLE file = CreateFileW((location + L"\\chrome.exe").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    cases.push_back(
        {"packageInUse", "a file of the earlier install in use", run(location, content_.folder)});
    CloseHandle(file);
    EXPECT_TRUE(IsSuccessCode(run(location, content_.folder))) << "the retry failed";
    DeleteTestTree(location);
  }
  {
    Distribution large = MakeDistribution(root_ + L"\\large content");
    WriteTextFile(large.payload + L"\\resources.pak", std::string(2 * 1024 * 1024, 'r'));
    ScopedTmpfsDrive drive(L'K', "size=1m");
    ASSERT_TRUE(drive.Ready());
    cases.push_back(
        {"diskFull", "a 1 MB drive", run(drive.Root() + L"\\Quorvella", large.folder)});
  }
  cases.push_back(
      {"invalidParameter", "a refused folder", run(KnownFolder(CSIDL_WINDOWS), content_.folder)});
  EXPECT_NE(ReadTextFile(log).find("Quorvella cannot be installed into the folder"),
            std::string::npos)
      << "the refusal's text is not in the log";
  RemoveRegistration();  // the earlier install above is gone with its folder
  cases.push_back(
      {"invalidParameter", "no folder and no earlier install", run(L"", content_.folder)});
  const std::wstring empty = root_ + L"\\no content";
  CreateFolders(empty);
  cases.push_back(
      {"contactSupport", "no payload folder in the current directory", run(location, empty)});
  EXPECT_FALSE(PathExists(location)) << "a failed run installed";

  const Yaml& expected = docs_.installer["ExpectedReturnCodes"];
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.response) + ": " + c.what);
    int documented = 0;
    for (const Yaml& entry : expected.items) {
      if (entry["ReturnResponse"].scalar != c.response) continue;
      ++documented;
      EXPECT_EQ(std::to_string(c.code), entry["InstallerReturnCode"].scalar);
    }
    EXPECT_EQ(documented, 1) << "ExpectedReturnCodes entries for " << c.response;
    EXPECT_FALSE(IsSuccessCode(c.code));
  }
  for (const Yaml& entry : expected.items) {
    const std::string response = entry["ReturnResponse"].scalar;
    EXPECT_TRUE(std::any_of(cases.begin(), cases.end(),
                            [&](const Case& c) { return c.response == response; }))
        << "no case for the documented " << response;
  }

  for (const Row& row : docs_.returnCodes) {
    if (row[1] != "Retry") continue;
    EXPECT_EQ(row[2], "Fast Retry");
    EXPECT_EQ(row[0], std::to_string(cases.front().code)) << "the code to retry";
  }
}

}  // namespace
