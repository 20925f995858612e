// vorn-loader: the loader in a window.
#include "platform/runtime.h"
#include "show/run_loader.h"

int main() {
  return platform::RunProgram(show::RunLoader);
}
