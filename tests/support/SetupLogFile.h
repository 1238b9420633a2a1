// Reading back the log that setup writes for "--log=".
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// The events of a log file, in order: each line's UTF-8 text after its timestamp, with a step's
// duration ("after 12 ms") written as "after N ms". A line without its timestamp or its line
// end fails the test.
std::vector<std::string> ReadLogEvents(const std::wstring& path);

}  // namespace testing_support
