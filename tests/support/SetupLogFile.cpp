/*
 * Cuts the log at each \r\n, strips the timestamps and evens out durations, so that tests can
 * compare events exactly.
 */
#include "support/SetupLogFile.h"

#include <regex>

#include <gtest/gtest.h>

#include "support/FileSystem.h"

namespace testing_support {

std::vector<std::string> ReadLogEvents(const std::wstring& path) {
  std::string content = ReadTextFile(path);
  static const std::regex stamped(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} (.*))");
  // Matches only at the end of an event; a duration followed by more text stays as it is.
  static const std::regex duration(R"(after \d+ ms$)");
  std::vector<std::string> events;
  for (size_t start = 0; start < content.size();) {
    size_t end = content.find("\r\n", start);
    if (end == std::string::npos) {
      // The unfinished rest is reported but not added to the events.
      ADD_FAILURE() << "a line without line end: " << content.substr(start);
      break;
    }
    std::string line = content.substr(start, end - start);
    std::smatch match;
    if (std::regex_match(line, match, stamped)) {
      events.push_back(std::regex_replace(match[1].str(), duration, "after N ms"));
    } else {
      ADD_FAILURE() << "a line without timestamp: " << line;
    }
    start = end + 2;
  }
  return events;
}

}  // namespace testing_support
