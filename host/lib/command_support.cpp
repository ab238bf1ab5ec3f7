/*
 * Carries out the steps the commands share: open a session, set up an instance, and check the bank
 * and state files given to them. PrepareInstance leads into ApplyOptions, which reads the
 * instance's state, edits its fields and loads it back. User-supplied paths and most error texts
 * go through Printable before they reach Err.
 */
#include "lib/command_support.h"

#include <filesystem>

#include "core/plug_interface.h"
#include "dmusic/dmusic.h"
#include "lib/input_file.h"

namespace zt::host {
namespace {

bool ReadHeldState(THostSession& Session, TStateFields& Fields, std::ostream& Err) {
  std::string error;
  if (ParseStateStream(Session.SaveState(), Fields, error)) return true;
  Err << "zthost: the plug-in saved a state this host cannot read: " << error << "\n";
  return false;
}

}  // namespace

bool OpenSession(THostSession& Session, const std::string& Plugin, std::ostream& Err) {
  if (Session.Open(Plugin)) return true;
  Err << "zthost: " << Printable(Session.Error()) << "\n";
  for (const std::string& reason : Session.Library().Reasons()) Err << "  " << Printable(reason) << "\n";
  return false;
}

bool ApplyOptions(THostSession& Session, const TInstanceOptions& Options, TStateFields& Fields, std::ostream& Err) {
  // Without any of these options the instance's state is not reloaded at all.
  if (!Options.Bank.empty() || Options.MidiPort || Options.Reverb || Options.Chorus) {
    if (!ReadHeldState(Session, Fields, Err)) return false;
    // Made absolute against the current directory, so the saved state does not depend on where the
    // host was started.
    if (!Options.Bank.empty()) Fields.BankFile = std::filesystem::absolute(Options.Bank).string();
    if (Options.MidiPort) Fields.MidiPort = *Options.MidiPort;
    // The flags are only added: an option left false keeps an effect the state already has.
    if (Options.Reverb) Fields.EffectFlags |= DMUS_EFFECT_REVERB;
    if (Options.Chorus) Fields.EffectFlags |= DMUS_EFFECT_CHORUS;
    Session.LoadState(BuildStateStream(Fields));
  }
  // Set after the state load, so that the load cannot undo it.
  if (Options.Volume) Session.Plug()->ApplyParameter(0, *Options.Volume, pf::Set | pf::MoveControl);
  // Read back from the instance, so Fields shows what it really holds, not what was asked for.
  return ReadHeldState(Session, Fields, Err);
}

bool PrepareInstance(THostSession& Session, int Rate, const std::vector<BYTE>& State, const TInstanceOptions& Options,
                     TStateFields& Fields, std::ostream& Err) {
  Session.Plug()->HandleMessage(pm::SampleRate, 0, Rate);
  if (!State.empty()) Session.LoadState(State);
  return ApplyOptions(Session, Options, Fields, Err);
}

bool ListPlayedCollection(const std::string& Bank, std::vector<TInstrumentInfo>& Instruments, std::string& Which,
                          std::ostream& Err) {
  // Filled before loading, so the caller has the name on failure too.
  Which = Bank.empty() ? std::string("the default General MIDI collection") : Printable(Bank);
  std::string why;
  HRESULT hr = ListCollection(Bank, Instruments, &why);
  // A collection that loads but lists no instruments counts as a failure, with its own wording
  // below.
  if (SUCCEEDED(hr) && !Instruments.empty()) return true;
  Err << "zthost: cannot load " << Which << ": " << (FAILED(hr) ? why : std::string("it holds no instruments")) << "\n";
  return false;
}

bool ReadStateFile(const std::string& Path, std::vector<BYTE>& Bytes, TStateFields& Fields, std::ostream& Err) {
  std::string error;
  if (!ReadInputFile(Path, kMaxStateFileBytes, "state file", Bytes, error)) {
    Err << "zthost: " << Printable(error) << "\n";
    return false;
  }
  // When parsing fails, Bytes already holds the file's content, so only a true result makes the
  // outputs usable.
  if (!ParseStateStream(Bytes, Fields, error)) {
    Err << "zthost: " << Printable(Path) << " is not a valid state: " << error << "\n";
    return false;
  }
  return true;
}

bool CheckBankOption(const TInstanceOptions& Options, std::ostream& Err) {
  std::string error;
  // An empty Bank passes without touching the disk.
  if (Options.Bank.empty() || CheckRegularFile(Options.Bank, "bank file", error)) return true;
  Err << "zthost: " << Printable(error) << "\n";
  return false;
}

}  // namespace zt::host
