// The pages of the docs hold together: every relative link of README.md and docs/*.md
// reaches a file, and a heading where it names one; every test file docs/verification.md
// names exists; the front page, the modelling guide and the verification tables keep the
// shape that lets an engineer read them in minutes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path RepoRoot() { return fs::path(__FILE__).parent_path().parent_path().parent_path(); }

std::vector<std::string> Lines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The pages: the README and every page of docs/.
std::vector<fs::path> Pages() {
  std::vector<fs::path> pages = {RepoRoot() / "README.md"};
  for (const auto& e : fs::directory_iterator(RepoRoot() / "docs"))
    if (e.path().extension() == ".md") pages.push_back(e.path());
  return pages;
}

// The lines of a page outside its fenced code blocks.
std::vector<std::string> TextLines(const fs::path& page) {
  std::vector<std::string> text;
  bool fenced = false;
  for (const std::string& line : Lines(page)) {
    if (line.rfind("```", 0) == 0) {
      fenced = !fenced;
      continue;
    }
    if (!fenced) text.push_back(line);
  }
  return text;
}

// The anchor a heading gets: lower case, spaces to hyphens, punctuation dropped (letters,
// digits, '_' and '-' stay; so do letters beyond ASCII, but not the signs listed).
std::string Slug(const std::string& heading) {
  static const std::vector<std::string> kSigns = {"×", "·", "–", "—", "≤", "≥", "→", "²", "³"};
  std::string s;
  for (size_t i = 0; i < heading.size(); i++) {
    const unsigned char c = static_cast<unsigned char>(heading[i]);
    if (c >= 0x80) {
      bool sign = false;
      for (const std::string& g : kSigns)
        if (heading.compare(i, g.size(), g) == 0) {
          i += g.size() - 1;
          sign = true;
          break;
        }
      if (!sign) s += heading[i];
    } else if (std::isalnum(c) || c == '_' || c == '-') {
      s += static_cast<char>(std::tolower(c));
    } else if (c == ' ') {
      s += '-';
    }
  }
  return s;
}

// The anchors of a page: one per heading, a repeated one numbered -1, -2, ...
std::set<std::string> Anchors(const fs::path& page) {
  std::set<std::string> anchors;
  std::map<std::string, int> seen;
  for (const std::string& line : TextLines(page)) {
    const size_t hashes = line.find_first_not_of('#');
    if (hashes == 0 || hashes == std::string::npos || hashes > 6 || line[hashes] != ' ') continue;
    const std::string slug = Slug(line.substr(hashes + 1));
    const int n = seen[slug]++;
    anchors.insert(n == 0 ? slug : slug + "-" + std::to_string(n));
  }
  return anchors;
}

// The targets of the links "[text](target)" of a line.
std::vector<std::string> LinkTargets(const std::string& line) {
  std::vector<std::string> targets;
  for (size_t at = line.find("]("); at != std::string::npos; at = line.find("](", at + 2)) {
    const size_t end = line.find_first_of(") \t", at + 2);
    if (end != std::string::npos && line[end] == ')' && end > at + 2) targets.push_back(line.substr(at + 2, end - at - 2));
  }
  return targets;
}

// The paths "tests/....cpp" (or .py, .h) a line names.
std::vector<std::string> TestPaths(const std::string& line) {
  std::vector<std::string> paths;
  for (size_t at = line.find("tests/"); at != std::string::npos; at = line.find("tests/", at + 1)) {
    if (at > 0 && (std::isalnum(static_cast<unsigned char>(line[at - 1])) || line[at - 1] == '_')) continue;
    size_t end = at;
    while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) ||
                                 std::string("_./-").find(line[end]) != std::string::npos))
      end++;
    std::string path = line.substr(at, end - at);
    while (!path.empty() && path.back() == '.') path.pop_back();
    for (const char* ext : {".cpp", ".py", ".h"})
      if (path.ends_with(ext)) paths.push_back(path);
  }
  return paths;
}

}  // namespace

TEST(DocsLinks, EveryRelativeLinkReachesItsFileAndHeading) {
  int links = 0;
  for (const fs::path& page : Pages()) {
    const std::vector<std::string> text = TextLines(page);
    for (size_t n = 0; n < text.size(); n++) {
      for (const std::string& target : LinkTargets(text[n])) {
        if (target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0 || target.rfind("mailto:", 0) == 0)
          continue;
        links++;
        const size_t hash = target.find('#');
        const std::string file = target.substr(0, hash), anchor = hash == std::string::npos ? "" : target.substr(hash + 1);
        const fs::path to = file.empty() ? page : (page.parent_path() / file).lexically_normal();
        SCOPED_TRACE(page.filename().string() + ":" + std::to_string(n + 1) + " " + target);
        ASSERT_TRUE(fs::exists(to)) << to;
        if (!anchor.empty()) {
          ASSERT_EQ(to.extension(), ".md");
          const std::set<std::string> anchors = Anchors(to);
          EXPECT_TRUE(anchors.count(anchor)) << "no heading of " << to.filename() << " gives #" << anchor;
        }
      }
    }
  }
  EXPECT_GT(links, 100);
}

// Every tests/... path of the verification page is a file of the suite, and at least 30 of
// its table rows name one.
TEST(DocsLinks, VerificationRowsNameTestFilesThatExist) {
  int rows = 0;
  for (const std::string& line : TextLines(RepoRoot() / "docs" / "verification.md")) {
    bool named = false;
    for (const std::string& path : TestPaths(line)) {
      EXPECT_TRUE(fs::exists(RepoRoot() / path)) << path;
      named = true;
    }
    if (named && line.rfind("|", 0) == 0) rows++;
  }
  EXPECT_GE(rows, 30);
}

// The front page: at most 150 lines, the set-up, a run of a job and the results' reader in
// its first 40, what the program does not do in at most 20. The modelling guide: at most
// 600 lines, no paragraph over 12.
TEST(DocsLinks, FrontPageAndGuideKeepTheirShape) {
  const std::vector<std::string> readme = Lines(RepoRoot() / "README.md");
  EXPECT_LE(readme.size(), 150u);
  std::string head;
  for (size_t k = 0; k < readme.size() && k < 40; k++) head += readme[k] + "\n";
  for (const char* must : {"make demo", "make test", "volde_results.py", "/volde "})
    EXPECT_NE(head.find(must), std::string::npos) << must;
  bool inSection = false, found = false;
  int notDone = 0;
  for (const std::string& line : readme) {
    if (line.rfind("## ", 0) == 0) {
      inSection = line.find("does not do") != std::string::npos;
      found = found || inSection;
    } else if (inSection && !line.empty()) {
      notDone++;
    }
  }
  EXPECT_TRUE(found) << "the section of what the program does not do";
  EXPECT_LE(notDone, 20);

  const std::vector<std::string> guide = TextLines(RepoRoot() / "docs" / "modelling.md");
  EXPECT_LE(Lines(RepoRoot() / "docs" / "modelling.md").size(), 600u);
  int paragraph = 0;
  for (const std::string& line : guide) {
    const bool breaks = line.empty() || line[0] == '#' || line[0] == '|';
    paragraph = breaks ? 0 : paragraph + 1;
    EXPECT_LE(paragraph, 12) << line;
  }
}
