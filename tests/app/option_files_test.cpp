// SPDX-License-Identifier: GPL-2.0-or-later
// Files that command-line options name, read through the real vorn-capture: --artwork takes
// only a plain file of exactly the block's size. Anything else is refused with exit code 64 in
// one line before anything large is read; a named pipe or an endless device never blocks it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>

#include "picture/artwork.h"
#include "support/capture_run.h"
#include "support/data_cases.h"

namespace {

struct ArtworkCase {
  const char* name;
  // Makes the file the option names in the case's folder; returns its path.
  std::function<std::string(const std::string& folder)> make;
  int exit_code;
  const char* line;  // a pattern for the whole of standard error ("" for none)
};

void PrintTo(const ArtworkCase& c, std::ostream* os) {
  *os << c.name;
}

std::string Sparse(const std::string& folder, std::size_t size) {
  const std::string path = folder + "/artwork.bin";
  vorn_test::WriteFile(path, {});
  std::filesystem::resize_file(path, size);
  return path;
}

std::string Link(const std::string& folder, const std::string& to) {
  const std::string path = folder + "/artwork.bin";
  std::filesystem::create_symlink(to, path);
  return path;
}

class ArtworkFile : public ::testing::TestWithParam<ArtworkCase> {};

TEST_P(ArtworkFile, IsAPlainFileOfTheBlocksSize) {
  const ArtworkCase& c = GetParam();
  const std::string folder = vorn_test::FreshDirectory(std::string("artwork-file/") + c.name);
  const std::string path = c.make(folder);
  const auto run = vorn_test::RunProcess(
      {VORN_CAPTURE, "--artwork", path, "--keys", vorn_test::KeysEndingShowAt(1)}, {}, "", 60);
  EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
  EXPECT_TRUE(std::regex_match(run.err, std::regex(std::string(c.line) + (*c.line ? "\n" : ""))))
      << run.err;
}

constexpr std::size_t kBlock = picture::kArtworkBlockSize;

INSTANTIATE_TEST_SUITE_P(
    Hardening, ArtworkFile,
    ::testing::Values(
        ArtworkCase{"theBlocksSize", [](const std::string& f) { return Sparse(f, kBlock); }, 0, ""},
        ArtworkCase{"devZero", [](const std::string& f) { return Link(f, "/dev/zero"); },
                    vorn_test::kRefused,
                    "vorn-capture: --artwork: '.*artwork\\.bin' is a device, not a plain file"},
        ArtworkCase{"devUrandom", [](const std::string&) { return std::string("/dev/urandom"); },
                    vorn_test::kRefused,
                    "vorn-capture: --artwork: '/dev/urandom' is a device, not a plain file"},
        ArtworkCase{"fifo",
                    [](const std::string& f) {
                      const std::string path = f + "/artwork.bin";
                      ::mkfifo(path.c_str(), 0600);
                      return path;
                    },
                    vorn_test::kRefused,
                    "vorn-capture: --artwork: '.*artwork\\.bin' is a named pipe, not a plain file"},
        ArtworkCase{"folder", [](const std::string& f) { return f; }, vorn_test::kRefused,
                    "vorn-capture: --artwork: '.*' is a folder, not a plain file"},
        ArtworkCase{"oversize", [](const std::string& f) { return Sparse(f, 300'000'000); },
                    vorn_test::kRefused,
                    "vorn-capture: --artwork: '.*artwork\\.bin' holds 300000000 bytes, not 65024"},
        ArtworkCase{"oneByteShort", [](const std::string& f) { return Sparse(f, kBlock - 1); },
                    vorn_test::kRefused,
                    "vorn-capture: --artwork: '.*artwork\\.bin' holds 65023 bytes, not 65024"},
        ArtworkCase{"missing", [](const std::string& f) { return f + "/artwork.bin"; },
                    vorn_test::kRefused,
                    "vorn-capture: --artwork: cannot read '.*artwork\\.bin': No such file or "
                    "directory"}),
    [](const ::testing::TestParamInfo<ArtworkCase>& p) { return std::string(p.param.name); });

}  // namespace
