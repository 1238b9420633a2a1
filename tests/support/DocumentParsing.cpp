/*
 * Breaks Markdown text into lines, then builds fenced blocks and table rows from those lines.
 * Table compares and fills its rows through Cells, which trims each cell, and the caller passes
 * single cells on to Code for their inner text. Code and Table report bad input as test failures
 * but still return a value, so the calling test keeps running.
 */
#include "support/DocumentParsing.h"

#include "support/FileSystem.h"

namespace testing_support {

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // The bound includes text.size(), so "a\n" gives "a" and a final empty line, and empty text
  // gives one empty line.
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
std::vector<std::string> FencedBlocks(const std::string& document, const std::string& language) {
  std::vector<std::string> blocks;
  bool inside = false, wanted = false;
  for (const std::string& line : Lines(document)) {
    if (StartsWith(line, "```")) {
      // Inside a block any fence line closes it, whatever follows the backticks; an opening line
      // must match exactly, so trailing text makes the block unwanted.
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
  // With no bar, npos + 1 wraps to 0 and the row comes out empty. Text after the last bar is
  // dropped: "| a | b" gives only "a".
  size_t start = line.find('|') + 1;
  for (size_t bar = line.find('|', start); bar != std::string::npos; bar = line.find('|', start)) {
    cells.push_back(Trim(line.substr(start, bar - start)));
    start = bar + 1;
  }
  return cells;
}

// The body rows of the document's table whose header row is `header`.
std::vector<Row> Table(const std::string& document, const Row& header) {
  std::vector<Row> rows;
  std::vector<std::string> lines = Lines(document);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!StartsWith(lines[i], "|") || Cells(lines[i]) != header) continue;
    // Skips the header and the delimiter row below it.
    for (i += 2; i < lines.size() && StartsWith(lines[i], "|"); ++i) {
      rows.push_back(Cells(lines[i]));
      EXPECT_EQ(rows.back().size(), header.size()) << lines[i];
    }
    return rows;
  }
  ADD_FAILURE() << "the document has no table with the header row |" << header[0] << "|...";
  return rows;
}

// The text of a table cell that is one code span.
std::wstring Code(const std::string& cell) {
  // The next backtick after the first must be the last character, so "`a` `b`" is refused.
  bool span = cell.size() >= 2 && cell.front() == '`' && cell.back() == '`' &&
              cell.find('`', 1) == cell.size() - 1;
  EXPECT_TRUE(span) << "not one code span: " << cell;
  return span ? Widen(cell.substr(1, cell.size() - 2)) : Widen(cell);
}

std::string Unquote(const std::string& text) {
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
    std::string inner = text.substr(1, text.size() - 2), result;
    for (size_t i = 0; i < inner.size(); ++i) {
      result += inner[i];
      // A doubled quote stands for one: 'it''s' becomes it's.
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

}  // namespace testing_support
