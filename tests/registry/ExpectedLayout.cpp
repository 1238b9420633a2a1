/*
 * Builds the registry contents that the registration tests compare with what ReadTree reads back.
 * Each line has the form subkey|value name|type|data, where an empty subkey means the group's own
 * key and "@" its default value. The first four functions give their lines relative to one key,
 * and ExpectedRegistrationRoot places them below a root with Below and merges them with Join.
 * Names and data are spelled out as literals, so a change to what the registration writes needs
 * the same change here.
 */
#include "registry/ExpectedLayout.h"

#include "common/ProductVersion.h"

namespace registry_test {

// The folder goes in exactly as given, so "D:\Apps\Quorvella\" yields
// "D:\Apps\Quorvella\\chrome.exe,0" with a doubled backslash.
Lines ExpectedProgId(const std::wstring& folder) {
  return Sorted({
      L"|@|REG_SZ|Quorvella HTML Document",
      L"DefaultIcon|@|REG_SZ|" + folder + L"\\chrome.exe,0",
      L"shell\\open\\command|@|REG_SZ|\"" + folder + L"\\chrome.exe\" --single-argument %1",
  });
}

Lines ExpectedClient(const std::wstring& folder) {
  // Only the commands use the quoted form, which keeps a folder with blanks in one argument; the
  // icon values take the bare path because ",0" follows it.
  const std::wstring quoted = L"\"" + folder + L"\\chrome.exe\"";
  // The closing bar ends the subkey, so appending ".htm|REG_SZ|QuorvellaHTM" makes ".htm" the
  // value name and the ProgID its data.
  const std::wstring fileTypes = L"Capabilities\\FileAssociations|";
  const std::wstring schemes = L"Capabilities\\URLAssociations|";
  return Sorted({
      L"|@|REG_SZ|Quorvella",
      L"shell\\open\\command|@|REG_SZ|" + quoted + L" --single-argument %1",
      L"DefaultIcon|@|REG_SZ|" + folder + L"\\chrome.exe,0",
      L"Capabilities|ApplicationDescription|REG_SZ|Quorvella is a web browser targetting legacy "
      L"versions of Windows and has various other important features.",
      L"Capabilities|ApplicationIcon|REG_SZ|" + folder + L"\\chrome.exe,0",
      L"Capabilities|ApplicationName|REG_SZ|Quorvella",
      fileTypes + L".htm|REG_SZ|QuorvellaHTM",
      fileTypes + L".html|REG_SZ|QuorvellaHTM",
      fileTypes + L".pdf|REG_SZ|QuorvellaHTM",
      fileTypes + L".shtml|REG_SZ|QuorvellaHTM",
      fileTypes + L".svg|REG_SZ|QuorvellaHTM",
      fileTypes + L".webp|REG_SZ|QuorvellaHTM",
      fileTypes + L".xht|REG_SZ|QuorvellaHTM",
      fileTypes + L".xhtml|REG_SZ|QuorvellaHTM",
      L"Capabilities\\StartMenu|StartMenuInternet|REG_SZ|Quorella",
      schemes + L"http|REG_SZ|QuorvellaHTM",
      schemes + L"https|REG_SZ|QuorvellaHTM",
      schemes + L"irc|REG_SZ|QuorvellaHTM",
      schemes + L"mailto|REG_SZ|QuorvellaHTM",
      schemes + L"mms|REG_SZ|QuorvellaHTM",
      schemes + L"news|REG_SZ|QuorvellaHTM",
      schemes + L"nntp|REG_SZ|QuorvellaHTM",
      schemes + L"sms|REG_SZ|QuorvellaHTM",
      schemes + L"smsto|REG_SZ|QuorvellaHTM",
      schemes + L"snews|REG_SZ|QuorvellaHTM",
      schemes + L"tel|REG_SZ|QuorvellaHTM",
      schemes + L"urn|REG_SZ|QuorvellaHTM",
      schemes + L"webcal|REG_SZ|QuorvellaHTM",
      L"InstallInfo|HideIconsCommand|REG_SZ|" + quoted + L" --hide-icons",
      L"InstallInfo|ShowIconsCommand|REG_SZ|" + quoted + L" --show-icons",
      L"InstallInfo|ReinstallCommand|REG_SZ|" + quoted + L" --make-default-browser",
      L"InstallInfo|IconsVisible|REG_DWORD|1",
  });
}

Lines ExpectedUninstall(const std::wstring& folder) {
  return Sorted({
      L"|DisplayIcon|REG_SZ|" + folder + L"\\chrome.exe",
      L"|DisplayName|REG_SZ|Quorvella",
      L"|InstallLocation|REG_SZ|" + folder,
      L"|NoModify|REG_DWORD|1",
      L"|NoRepair|REG_DWORD|1",
      L"|EstimatedSize|REG_DWORD|250000",
      L"|DisplayVersion|REG_SZ|" + std::wstring(kProductVersion),
      L"|UninstallString|REG_SZ|\"" + folder + L"\\uninstall.exe\"",
  });
}

Lines ExpectedRegisteredApplicationsValue() {
  // A single line needs no sorting. The path names no root key, so the text is the same under
  // either root.
  return {L"|Quorella|REG_SZ|Software\\Clients\\StartMenuInternet\\Quorella\\Capabilities"};
}

Lines ExpectedRegistrationRoot(const std::wstring& folder, bool withG) {
  // Without G the key itself is absent too; a test that creates it empty adds its "\"-ended line
  // itself.
  Lines g = withG ? Below(kRegisteredApplicationsKey, ExpectedRegisteredApplicationsValue())
                  : Lines{};
  return Join({Below(kClassesProgIdKey, ExpectedProgId(folder)),
               Below(kClientKey, ExpectedClient(folder)),
               Below(kUninstallKey, ExpectedUninstall(folder)), g});
}

}  // namespace registry_test
