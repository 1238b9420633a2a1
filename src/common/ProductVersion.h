// The version of the browser this setup installs, as Windows shows it: the Add/Remove Programs
// entry's DisplayVersion. What deploys the browser depends on it too: the registry detection
// rules compare it, the winget manifest names it as the entry's DisplayVersion and, written with
// "." in place of " R", as its PackageVersion (docs/deployment.md, which the deployment test
// checks against this text). A release changes it here and there.
#pragma once

inline constexpr wchar_t kProductVersion[] = L"132.0.6834.226 R5";
