// zthost: the command-line test host.
//
//   zthost info [PLUGIN]   load the plug-in, report what it exports, unload it
#include <cstdio>
#include <cstring>
#include <string>

#include "lib/plugin_library.h"
#include "win/kernel.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: zthost info [PLUGIN.so]\n"
               "  info   load the plug-in, list its entry points and unload it\n");
  return 2;
}

int Info(int argc, char** argv) {
  zt::host::PluginLibrary lib;
  if (!lib.Load(argc > 2 ? argv[2] : "")) {
    std::fprintf(stderr, "zthost: %s\n", lib.Error().c_str());
    return 1;
  }
  std::printf("plug-in: %s\n", lib.Path().c_str());
  for (const char* name : {"CreatePlugInstance", "DllMain"})
    std::printf("  %-20s %s\n", name, GetProcAddress(lib.Module(), name) ? "exported" : "missing");
  lib.Unload();
  std::printf("loaded, initialized and unloaded cleanly\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  if (std::strcmp(argv[1], "info") == 0) return Info(argc, argv);
  return Usage();
}
