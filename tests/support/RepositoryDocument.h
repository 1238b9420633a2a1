// The repository's documents as the tests read them. The tests' Wine prefix maps no drive to the
// host's file system, so the build copies the documents a test checks into the programs' folder
// (fixtures\docs\ for docs/, fixtures\ for the top level; tests/CMakeLists.txt lists them).
#pragma once

#include <string>

namespace testing_support {

// The text of the document at `path`, relative to the repository's root with "/" between
// folders (such as "docs/deployment.md"). Fails the test, naming the document, when the build
// did not copy it or it is empty, and gives "".
std::string ReadRepositoryDocument(const std::string& path);

}  // namespace testing_support
