// The command line of zthost, as a function so that tests run it in their
// own process:
//
//   zthost [--plugin PATH] info [--bank FILE]
//   zthost [--plugin PATH] state save OUT [--volume V] [--bank FILE] [--midi-port N] [--reverb] [--chorus]
//   zthost [--plugin PATH] state show IN
//   zthost [--plugin PATH] render IN.mid -o OUT.wav ...   (lib/render_command.h)
//
// Results go to Out, errors to Err; the result is the exit code: 0 on
// success, 1 for every error.
#pragma once

#include <ostream>

namespace zt::host {

// [gui] Runs one command; the calling thread is the instance's GUI thread.
int RunZtHost(int argc, const char* const* argv, std::ostream& Out, std::ostream& Err);

}  // namespace zt::host
