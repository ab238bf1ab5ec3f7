// zthost: the command-line test host. See lib/zthost_cli.h for its commands.
#include <iostream>

#include "lib/zthost_cli.h"
#include "win/system_fonts.h"

int main(int argc, char** argv) {
  // The machine's font list, as a desktop would have it, before the plug-in
  // looks for its faces.
  zt::platform::InstallSystemFonts();
  return zt::host::RunZtHost(argc, argv, std::cout, std::cerr);
}
