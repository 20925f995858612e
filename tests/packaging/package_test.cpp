// SPDX-License-Identifier: GPL-2.0-or-later
// The Debian packages CPack builds (the packaging_packages fixture), as a packager meets them:
// linted, read, their binaries looked at, and unpacked into a folder of their own to run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "packaging/packaging_support.h"
#include "support/capture_run.h"
#include "support/processes.h"

namespace {

using namespace vorn_test;
namespace fs = std::filesystem;

const std::string kPackages = VORN_TEST_PACKAGES;
const std::string kAppId = VORN_APP_ID;

// VORN_VERSION has to be a string literal, as it is joined to its neighbours when compiled. The
// -dbgsym packages are asked for with the ending ".ddeb".
std::string Package(const std::string& name, const std::string& ending = ".deb") {
  return kPackages + "/" + name + "_" VORN_VERSION "_amd64" + ending;
}

// Looks only at the top of the folder, and takes whatever packages lie there, so one left from
// another build changes the count that the lintian test expects.
std::vector<std::string> AllPackages() {
  std::vector<std::string> all;
  for (const auto& entry : fs::directory_iterator(kPackages)) {
    const std::string path = entry.path().string();
    if (entry.path().extension() == ".deb" || entry.path().extension() == ".ddeb") {
      all.push_back(path);
    }
  }
  return all;
}

// Matches whole lines only: the line break put in front lets the first line match too, and the one
// behind the name keeps "./usr/games/vorn" from being found in "./usr/games/vorn-term". The last
// line of the text must end in a line break to be found.
bool HasLine(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

class DebianPackages : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test's body from running, so the tests below may call dpkg-deb
  // without asking again.
  void SetUp() override {
    if (!OnPath("dpkg-deb")) GTEST_SKIP() << "dpkg-deb is not installed";
  }
};

TEST_F(DebianPackages, LintianFindsNoErrorAndNoWarning) {
  if (!OnPath("lintian")) GTEST_SKIP() << "lintian is not installed";
  std::vector<std::string> argv = {"lintian", "--pedantic", "--info"};
  const std::vector<std::string> packages = AllPackages();
  // Stops here if a package is missing or extra, since lintian would otherwise pass on an
  // incomplete set.
  ASSERT_EQ(packages.size(), 4u) << "vorn, vorn-capture and their -dbgsym packages";
  argv.insert(argv.end(), packages.begin(), packages.end());
  const ProcessResult lint = RunProcess(argv, {}, "", 120);
  EXPECT_EQ(lint.exit_code, 0) << lint.out << lint.err;
  // Lintian starts each finding with its level, so a level counts only at the start of a line; the
  // line break in front of the output covers its first line.
  for (const char* level : {"E: ", "W: "}) {
    EXPECT_EQ(("\n" + lint.out).find(std::string("\n") + level), std::string::npos) << lint.out;
  }
}

// What each package holds, where Debian wants it, and the dependencies dpkg-shlibdeps found.
TEST_F(DebianPackages, HoldTheirFilesAndDependOnTheLibrariesTheyLink) {
  // The files are compared as whole lines of the listing, but the dependencies as parts of the
  // Depends field, so a version bound after a library's name does not matter.
  struct Case {
    std::string package;
    std::vector<std::string> files;
    std::vector<std::string> depends;
  };
  // Paths start with "./" because that is how dpkg-deb lists the members of a package.
  std::vector<std::string> show_files = {
      "./usr/games/vorn-loader",
      "./usr/games/vorn-term",
      "./usr/share/vorn/VORN2_1.dat",
      "./usr/share/vorn/VORN2_2.dat",
      "./usr/share/man/man6/vorn-loader.6.gz",
      "./usr/share/man/man6/vorn-term.6.gz",
      "./usr/share/doc/vorn/copyright",
      "./usr/share/doc/vorn/changelog.gz",
      "./usr/share/applications/" + kAppId + ".desktop",
      "./usr/share/metainfo/" + kAppId + ".metainfo.xml",
      "./usr/share/icons/hicolor/scalable/apps/" + kAppId + ".svg",
  };
  for (const char* size : {"16", "32", "48", "64", "128", "256"}) {
    show_files.push_back("./usr/share/icons/hicolor/" + std::string(size) + "x" + size + "/apps/" +
                         kAppId + ".png");
  }
  // The capture runner needs the vorn package of exactly its own version; the data files are
  // listed there and not among its own.
  const Case cases[] = {
      {"vorn", show_files, {"libsdl2-2.0-0", "libxmp4", "libchafa0", "libstdc++6"}},
      {"vorn-capture",
       {"./usr/bin/vorn-capture", "./usr/share/man/man1/vorn-capture.1.gz",
        "./usr/share/doc/vorn-capture/copyright", "./usr/share/doc/vorn-capture/changelog.gz"},
       {"vorn (= " VORN_VERSION ")", "libpng16-16", "libxmp4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.package);
    const ProcessResult listing = RunProcess({"dpkg-deb", "--contents", Package(c.package)});
    ASSERT_EQ(listing.exit_code, 0) << listing.err;
    std::string names;
    // Each line of the listing has the mode, owner, size and time before the path, so the text
    // after the last space is the path. A last line without a line break gives npos for its end:
    // substr then takes the rest, and the loop stops.
    for (std::size_t at = 0; at < listing.out.size();) {
      const std::size_t end = listing.out.find('\n', at);
      const std::string line = listing.out.substr(at, end - at);
      names += line.substr(line.rfind(' ') + 1) + "\n";
      at = end == std::string::npos ? listing.out.size() : end + 1;
    }
    for (const std::string& file : c.files) EXPECT_TRUE(HasLine(names, file)) << file;
    const ProcessResult depends =
        RunProcess({"dpkg-deb", "--field", Package(c.package), "Depends"});
    for (const std::string& library : c.depends) {
      EXPECT_NE(depends.out.find(library), std::string::npos) << depends.out;
    }
  }
  // --video starts ffmpeg: the capture runner recommends it.
  EXPECT_EQ(RunProcess({"dpkg-deb", "--field", Package("vorn-capture"), "Recommends"}).out,
            "ffmpeg\n");
}

// Unpacked into a folder of their own (as dpkg would under /), the programs run from the root
// folder, find their data in that tree, and their binaries are stripped and hardened, their
// debug information in the -dbgsym packages.
TEST_F(DebianPackages, UnpackedTheyRunFromTheirOwnTreeStrippedAndHardened) {
  // Both packages share one root, as they would on a real system, so that the capture runner can
  // find the data that comes with vorn.
  const std::string root = FreshDirectory("packaging/unpacked");
  for (const char* name : {"vorn", "vorn-capture"}) {
    const ProcessResult unpack = RunProcess({"dpkg-deb", "--extract", Package(name), root});
    ASSERT_EQ(unpack.exit_code, 0) << unpack.err;
  }
  ::unsetenv("VORN_DATA_DIR");
  const WholeRun run = RunWholeShow(root + "/usr/bin/vorn-capture", "packaging/unpacked-run");
  EXPECT_EQ(run.process.exit_code, 0) << run.process.err;
  EXPECT_EQ(run.song_error, 0);
  const ProcessResult version = RunProcess({root + "/usr/games/vorn-loader", "--version"}, {}, "/");
  EXPECT_EQ(version.out, VersionText("vorn-loader"));

  // Asked only here, so that the runs above are still checked on a machine without readelf.
  if (!OnPath("readelf")) GTEST_SKIP() << "readelf is not installed";
  // A tree apart from the programs' own, so that a debug file found in it can only have come from
  // the -dbgsym packages.
  const std::string debug_root = FreshDirectory("packaging/unpacked-debug");
  for (const char* name : {"vorn-dbgsym", "vorn-capture-dbgsym"}) {
    ASSERT_EQ(RunProcess({"dpkg-deb", "--extract", Package(name, ".ddeb"), debug_root}).exit_code,
              0);
  }
  for (const char* program :
       {"/usr/games/vorn-loader", "/usr/games/vorn-term", "/usr/bin/vorn-capture"}) {
    SCOPED_TRACE(program);
    const std::string binary = root + program;
    const ProcessResult sections = RunProcess({"readelf", "--wide", "--sections", binary});
    // Stripping removes .symtab but leaves .dynsym, which the loader needs and which the symbol
    // checks below read.
    EXPECT_EQ(sections.out.find(".symtab"), std::string::npos) << "not stripped";
    EXPECT_EQ(sections.out.find(".debug_info"), std::string::npos) << "debug information left";
    // This section names the separate file that holds the debug information, so a debugger can
    // find it.
    EXPECT_NE(sections.out.find(".gnu_debuglink"), std::string::npos);
    const ProcessResult dynamic = RunProcess({"readelf", "--wide", "--dynamic", binary});
    // Immediate binding goes with the relro segment checked below: once all symbols are resolved
    // at start, the table of their addresses can be made read-only.
    EXPECT_NE(dynamic.out.find("BIND_NOW"), std::string::npos) << "no immediate binding";
    EXPECT_NE(dynamic.out.find("PIE"), std::string::npos) << "not position-independent";
    const ProcessResult headers = RunProcess({"readelf", "--wide", "--program-headers", binary});
    EXPECT_NE(headers.out.find("GNU_RELRO"), std::string::npos) << "no relro";
    const ProcessResult symbols = RunProcess({"readelf", "--wide", "--dyn-syms", binary});
    EXPECT_NE(symbols.out.find("__stack_chk_fail"), std::string::npos) << "no stack protector";
    // Fortified calls are imported under names such as __printf_chk@GLIBC. The "@" keeps
    // __stack_chk_fail from matching, where "_chk" is followed by "_fail".
    EXPECT_NE(symbols.out.find("_chk@"), std::string::npos) << "no fortified functions";
    // The debug information is in the -dbgsym package, under the binary's build id.
    const ProcessResult notes = RunProcess({"readelf", "--notes", binary});
    const std::size_t id_at = notes.out.find("Build ID: ");
    // Has to stop the test: npos + 10 would wrap round to 9 and cut an id out of unrelated text.
    ASSERT_NE(id_at, std::string::npos);
    // The label is 10 characters long and the id 40 hexadecimal digits. The first two name the
    // folder and the other 38 the file, so an id that starts with "ab12" is looked for as ab/12
    // and so on, ending in .debug.
    const std::string id = notes.out.substr(id_at + 10, 40);
    EXPECT_TRUE(fs::exists(debug_root + "/usr/lib/debug/.build-id/" + id.substr(0, 2) + "/" +
                           id.substr(2) + ".debug"))
        << id;
  }
}

}  // namespace
