// What an install leaves in the prefix's real registry and profile folders, for end-to-end
// tests: removing it before and after a test, and reading a saved link back.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testing_support {

// Deletes the registration an install writes, under both roots and the classes root: the ProgID
// copies, the client key "Quorella", the Uninstall entry "Quorvella" and the RegisteredApplications
// value "Quorella". Keys and values of other programs are left alone.
void RemoveRegistration();

// Which of the keys and values RemoveRegistration deletes exist, each as "<root>\<path>" (a
// value as "<root>\<key>|<name>"); empty when the registry holds none of them.
std::vector<std::wstring> RegistrationFound();

// "<folder of csidl>\Quorvella.lnk".
std::wstring LinkPath(int csidl);

// Deletes the four links an install may save (both scopes, desktop and Programs).
void RemoveLinks();

// A link file loaded back through the shell link object. Texts that the link does not hold stay
// as the pre-filled "?" characters would show, so a read that left them untouched is visible.
struct LinkSeen {
  bool loaded = false;
  std::wstring target;
  std::wstring description;
  std::wstring arguments;
};
LinkSeen LoadLink(const std::wstring& path);

}  // namespace testing_support
