// SPDX-License-Identifier: GPL-2.0-or-later
// test-encoder: stands in for ffmpeg in the video's tests, built for this machine and for
// Windows alike. It reads its standard input to the end and writes it, as it came, to the file
// its last argument names, so that a test sees exactly what the capture runner sent; with
// VORN_TEST_ENCODER_FAILS set, it says that value on standard error the way ffmpeg says why it
// failed, and ends with 1.
#include <cstdio>
#include <cstdlib>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// Everything on standard input, then the exit code; `open` opens the output.
template <typename Open>
int Encode(bool named, Open open) {
  std::vector<char> bytes;
  char buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  if (const char* fails = std::getenv("VORN_TEST_ENCODER_FAILS")) {
    std::fprintf(stderr, "[mp4 @ 0x1] %s\nConversion failed!\n", fails);
    return 1;
  }
  if (!named) return 2;
  std::FILE* out = open();
  if (out == nullptr) return 3;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && written ? 0 : 4;
}

}  // namespace

#if defined(_WIN32)
// Windows: the arguments in wide characters (any name), standard input in binary.
int wmain(int argc, wchar_t** argv) {
  ::_setmode(::_fileno(stdin), _O_BINARY);
  return Encode(argc >= 2, [&] { return ::_wfopen(argv[argc - 1], L"wb"); });
}
#else
int main(int argc, char** argv) {
  return Encode(argc >= 2, [&] { return std::fopen(argv[argc - 1], "wb"); });
}
#endif
