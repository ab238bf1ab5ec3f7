// zthost: the command-line test host. See lib/zthost_cli.h for its commands.
#include <iostream>

#include "lib/zthost_cli.h"

int main(int argc, char** argv) { return zt::host::RunZtHost(argc, argv, std::cout, std::cerr); }
