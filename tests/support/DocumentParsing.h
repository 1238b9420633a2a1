// Reading the repository's documents as the tests check them: the lines, fenced blocks and
// tables of Markdown, and the subset of YAML the deployment guide's winget manifests are
// written in. A part that cannot be read fails the test that reads it, naming it.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/FileSystem.h"

namespace testing_support {

// `text` without the blanks and tabs at either end.
std::string Trim(const std::string& text);

// True when `text` starts with `start`.
bool StartsWith(const std::string& text, const std::string& start);

// The lines of `text`, without their line ends (LF or CR LF).
std::vector<std::string> Lines(const std::string& text);

// The contents of every fenced block opened with "```<language>", in the order they come.
std::vector<std::string> FencedBlocks(const std::string& document, const std::string& language);

// The cells of a table row.
using Row = std::vector<std::string>;

// The cells of the table row `line`, trimmed.
Row Cells(const std::string& line);

// The body rows of the document's table whose header row is `header`.
std::vector<Row> Table(const std::string& document, const Row& header);

// The text of a table cell that is one code span.
std::wstring Code(const std::string& cell);

// A quoted YAML scalar's text (single or double quotes); any other text as it is.
std::string Unquote(const std::string& text);

// A YAML node: a scalar, a mapping (fields in the order written) or a sequence. Enough for the
// manifests: block mappings and sequences, plain and quoted scalars, flow sequences of plain
// scalars, whole-line comments.
struct Yaml {
  std::string scalar;
  bool quoted = false;  // the scalar was written in quotes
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

// Reads a manifest: Parse() gives its root node and fails the test at a line it cannot read.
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
    node.quoted = node.scalar != text;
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

}  // namespace testing_support
