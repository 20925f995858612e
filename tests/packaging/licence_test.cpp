// SPDX-License-Identifier: GPL-2.0-or-later
// The licence as the sources and the copyright file state it: every source file says its licence
// in its first lines, and the copyright file, in Debian's machine-readable format, gives the text
// of every licence it names.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/capture_run.h"

namespace {

namespace fs = std::filesystem;

const std::string kSource = VORN_SOURCE_DIR;

// CMakeLists.txt is matched by its whole name because its extension is .txt, which would let in
// every other text file.
bool IsSourceFile(const fs::path& path) {
  const std::string name = path.filename().string();
  const std::string ext = path.extension().string();
  return ext == ".cpp" || ext == ".h" || ext == ".sh" || ext == ".cmake" ||
         name == "CMakeLists.txt";
}

TEST(Licence, EverySourceFileNamesItsLicenceInItsFirstLines) {
  // The files at the root are listed by hand, since the walk below enters only the six subfolders.
  // A subfolder that does not exist makes the iterator throw, which fails the test.
  std::vector<fs::path> files = {kSource + "/CMakeLists.txt", kSource + "/run.sh",
                                 kSource + "/test.sh"};
  for (const char* folder : {"src", "tools", "tests", "bench", "scripts", "packaging"}) {
    for (const auto& entry : fs::recursive_directory_iterator(kSource + "/" + folder)) {
      if (entry.is_regular_file() && IsSourceFile(entry.path())) files.push_back(entry.path());
    }
  }
  // Keeps the loop below from passing merely because the walk found next to nothing.
  EXPECT_GT(files.size(), 100u);
  for (const fs::path& file : files) {
    std::istringstream text(vorn_test::ReadFile(file.string()));
    std::string head;
    std::string line;
    // Three lines leave room for a shebang or a path line above the tag; a shorter file just ends
    // the loop early.
    for (int i = 0; i < 3 && std::getline(text, line); ++i) head += line + "\n";
    EXPECT_NE(head.find("SPDX-License-Identifier: GPL-2.0-or-later"), std::string::npos)
        << fs::relative(file, kSource).string();
  }
}

// The copyright file's paragraphs: each a list of "Field: value" lines and their continuations.
std::vector<std::vector<std::string>> Paragraphs(const std::string& text) {
  // Starts with one empty paragraph, so that back() is valid from the first line on.
  std::vector<std::vector<std::string>> paragraphs(1);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) {
      // Several blank lines in a row open one new paragraph, not several.
      if (!paragraphs.back().empty()) paragraphs.emplace_back();
    } else if (line[0] == ' ' && !paragraphs.back().empty()) {
      // The line break and the leading space are kept, so a field's first line can still be told
      // from its continuation.
      paragraphs.back().back() += "\n" + line;
    } else {
      paragraphs.back().push_back(line);
    }
  }
  // Blank lines at the end leave an empty paragraph behind; an empty text gives no paragraphs at
  // all.
  if (paragraphs.back().empty()) paragraphs.pop_back();
  return paragraphs;
}

// The value keeps the space after the colon, so "Files: *" gives " *". A missing field gives an
// empty string, the same as one with nothing after its colon.
std::string Field(const std::vector<std::string>& paragraph, const std::string& name) {
  for (const std::string& field : paragraph) {
    if (field.rfind(name + ":", 0) == 0) return field.substr(name.size() + 1);
  }
  return "";
}

TEST(Licence, TheCopyrightFileGivesTheTextOfEveryLicenceItNames) {
  const auto paragraphs = Paragraphs(vorn_test::ReadFile(kSource + "/packaging/copyright"));
  ASSERT_GT(paragraphs.size(), 3u);
  EXPECT_EQ(Field(paragraphs[0], "Format")
                .find(" https://www.debian.org/doc/packaging-manuals/"
                      "copyright-format/1.0/"),
            0u);
  std::set<std::string> named;
  std::set<std::string> given;
  bool covers_all = false;
  // Paragraph 0 is the header, checked above.
  for (std::size_t i = 1; i < paragraphs.size(); ++i) {
    const std::string files = Field(paragraphs[i], "Files");
    const std::string licence = Field(paragraphs[i], "License");
    ASSERT_FALSE(licence.empty()) << "paragraph " << i << " names no licence";
    const std::size_t text_at = licence.find('\n');
    std::istringstream names(licence.substr(0, text_at));
    for (std::string name; names >> name;) {
      // A paragraph without Files is a licence of its own and gives its names; one with Files only
      // uses them. "A or B" counts as two names, A and B.
      if (name != "and" && name != "or") (files.empty() ? given : named).insert(name);
    }
    if (!files.empty()) {
      EXPECT_FALSE(Field(paragraphs[i], "Copyright").empty()) << files;
      // A Files paragraph may carry the text itself: for " MIT" followed by a line break, text_at
      // is 4 and the three characters from 1 on are "MIT".
      if (text_at != std::string::npos) given.insert(licence.substr(1, text_at - 1));
      covers_all |= files == " *";
    }
  }
  EXPECT_TRUE(covers_all) << "no Files: * paragraph";
  for (const std::string& name : named) EXPECT_TRUE(given.count(name)) << name << " has no text";
}

}  // namespace
