#include "support/RepositoryDocument.h"

#include <gtest/gtest.h>

#include "support/FileSystem.h"

namespace testing_support {

std::string ReadRepositoryDocument(const std::string& path) {
  std::wstring copy = ProgramFolder() + L"\\fixtures\\";
  for (char c : path) copy += c == '/' ? L'\\' : static_cast<wchar_t>(c);
  std::string text = IsFile(copy) ? ReadTextFile(copy) : std::string();
  EXPECT_FALSE(text.empty()) << path << ": no copy of it in the programs' folder, or it is empty ("
                             << "the build copies the documents that tests/CMakeLists.txt lists)";
  return text;
}

}  // namespace testing_support
