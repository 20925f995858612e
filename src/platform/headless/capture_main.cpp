// vorn-capture: the loader on the headless backend, for tests, scripting and capture.
#include "platform/headless/capture.h"
#include "show/run_loader.h"

int main(int argc, char** argv) {
  return platform::headless::CaptureMain(argc, argv, show::RunLoader);
}
