/*
 * Prints the patches of a bank that are listed on one channel, as a table with the members of a
 * group indented. RunPatches checks the options, opens a session, reads the collection and prints
 * the rows that PatchDialogRows picks. It returns 1 after a failure and 0 otherwise, also when no
 * patch is listed.
 */
#include "lib/patches_command.h"

#include <cstdio>

#include <filesystem>

#include "editor/patch_groups.h"
#include "lib/command_support.h"
#include "lib/input_file.h"

namespace zt::host {

std::vector<TPatchRow> PatchDialogRows(int Channel, const std::vector<TInstrumentInfo>& Instruments) {
  std::vector<TPatchRow> rows;
  bool inGroup = false;
  std::uint32_t group = 0;
  for (const TInstrumentInfo& i : Instruments) {
    // Channel counts from 1 here, while ListedOnChannel is given a number from 0.
    if (!ListedOnChannel(i.Patch, Channel - 1)) continue;
    const std::uint32_t key = PatchGroupKey(i.Patch);
    // Compared only with the last listed patch: keys 5, 5, 7, 5 give a head, a child and two more
    // heads.
    const bool child = inGroup && key == group;
    inGroup = true;
    group = key;
    rows.push_back(TPatchRow{i, child});
  }
  return rows;
}

int RunPatches(const TPatchesOptions& O, std::ostream& Out, std::ostream& Err) {
  if (O.Channel < 1 || O.Channel > 16) {
    Err << "zthost: --channel must be 1..16, not " << O.Channel << "\n";
    return 1;
  }
  TInstanceOptions instance;
  instance.Bank = O.Bank;
  if (!CheckBankOption(instance, Err)) return 1;
  // The collection is read through DirectMusic as the instance reads it,
  // which the plug-in's load brings.
  THostSession session;
  if (!OpenSession(session, O.Plugin, Err)) return 1;
  std::vector<TInstrumentInfo> instruments;
  std::string which;
  const std::string bank = O.Bank.empty() ? std::string() : std::filesystem::absolute(O.Bank).string();
  if (!ListPlayedCollection(bank, instruments, which, Err)) return 1;

  const std::vector<TPatchRow> rows = PatchDialogRows(O.Channel, instruments);
  std::size_t groups = 0;
  for (const TPatchRow& r : rows) groups += r.Child ? 0 : 1;
  Out << (O.Channel == 10 ? "the percussive patches" : "the melodic patches") << " of channel " << O.Channel << " in "
      << which << ": " << rows.size() << " in " << groups << " groups\n";
  if (rows.empty()) return 0;
  char line[160];
  std::snprintf(line, sizeof line, "%-40s %5s %4s %4s\n", "Name", "Patch", "MSB", "LSB");
  Out << line;
  for (const TPatchRow& r : rows) {
    const std::uint32_t p = r.Instrument.Patch;
    const std::string name = (r.Child ? "  " : "") + Printable(r.Instrument.Name);
    // The patch number is shown from 1: 0x00020304 prints as patch 5, MSB 2, LSB 3.
    std::snprintf(line, sizeof line, "%-40s %5u %4u %4u\n", name.c_str(), (p & 0xFF) + 1, (p >> 16) & 0xFF,
                  (p >> 8) & 0xFF);
    Out << line;
  }
  return 0;
}

}  // namespace zt::host
