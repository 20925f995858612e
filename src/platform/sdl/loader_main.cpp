// vorn-loader: the loader in a window.
#include "platform/sdl/sdl_window.h"
#include "show/run_loader.h"

int main() {
  return platform::sdl::LoaderMain(show::RunLoader);
}
