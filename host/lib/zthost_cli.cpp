#include "lib/zthost_cli.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>

#include <unistd.h>

#include "com/com.h"
#include "lib/dmusic_probe.h"
#include "lib/host_session.h"
#include "lib/render_command.h"
#include "lib/state_file.h"

namespace zt::host {
namespace {

std::string Hex(std::uint32_t V, int Digits = 8) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*X", Digits, V);
  return buf;
}

std::string HresultText(HRESULT hr) {
  std::string text = Hex(static_cast<std::uint32_t>(hr));
  if (hr == REGDB_E_CLASSNOTREG) text += ", the class is not registered";
  return text;
}

bool ReadFile(const std::string& Path, std::vector<BYTE>& Bytes, std::string& Error) {
  std::ifstream in(Path, std::ios::binary);
  if (!in) {
    Error = "cannot open " + Path;
    return false;
  }
  Bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    Error = "cannot read " + Path;
    return false;
  }
  return true;
}

bool WriteFile(const std::string& Path, const std::vector<BYTE>& Bytes, std::string& Error) {
  std::ofstream out(Path, std::ios::binary | std::ios::trunc);
  if (out) out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
  if (!out) {
    Error = "cannot write " + Path;
    return false;
  }
  return true;
}

// The volume as the plug-in shows it in the host's hint line.
std::string VolumeText(std::int32_t Volume) {
  return std::to_string(Volume) + " (" + std::to_string(static_cast<long long>(std::nearbyint(Volume * 100.0 / 160))) +
         "% of 160)";
}

void PrintState(std::ostream& Out, const TStateFields& F, std::int32_t Volume) {
  Out << "volume:      " << VolumeText(Volume) << "\n";
  Out << "output port: " << (F.PortGuid == GUID_NULL ? std::string("default") : GuidText(F.PortGuid)) << "\n";
  Out << "reverb:      " << ((F.EffectFlags & 1) ? "on" : "off") << "\n";
  Out << "chorus:      " << ((F.EffectFlags & 2) ? "on" : "off") << "\n";
  Out << "MIDI port:   " << F.MidiPort << "\n";
  Out << "bank:        " << (F.BankFile.empty() ? std::string("(the default General MIDI collection)") : F.BankFile)
      << "\n";
  for (int i = 0; i < 16; ++i) {
    char label[16];
    std::snprintf(label, sizeof label, "channel %2d:  ", i + 1);
    Out << label << PatchText(F.Patches[i]) << "\n";
  }
}

struct TOptions {
  std::string Plugin;
  std::string Bank;
  std::string File;
  std::optional<int> Volume;
  std::optional<int> MidiPort;
  bool Reverb = false;
  bool Chorus = false;
};

int Info(const TOptions& O, std::ostream& Out, std::ostream& Err) {
  if (!O.Bank.empty() && !std::filesystem::is_regular_file(O.Bank)) {
    Err << "zthost: bank file not found: " << O.Bank << "\n";
    return 1;
  }
  THostSession session;
  if (!session.Open(O.Plugin)) {
    Err << "zthost: " << session.Error() << "\n";
    return 1;
  }
  TZorbiPlug* plug = session.Plug();
  const TPlugInfo* info = plug->Info();
  Out << "plug-in: " << session.Library().Path() << "\n";
  if (!info) {
    Err << "zthost: the instance has no information record\n";
    return 1;
  }
  Out << "information record:\n";
  Out << "  interface version:  " << info->Version << "\n";
  Out << "  long name:          " << (info->LongName ? info->LongName : "(none)") << "\n";
  Out << "  short name:         " << (info->ShortName ? info->ShortName : "(none)") << "\n";
  Out << "  flags:              " << Hex(static_cast<std::uint32_t>(info->Flags)) << "\n";
  Out << "  parameters:         " << info->NumParams << "\n";
  for (std::int32_t i = 0; i < info->NumParams && i < 64; ++i) {
    // The plug-in writes at most 64 bytes; the buffer leaves room to spare.
    char name[256] = {};
    plug->QueryName(0, i, 0, name);
    name[sizeof name - 1] = '\0';
    Out << "parameter " << i << ": \"" << name << "\" = " << VolumeText(plug->ApplyParameter(i, 0, 2)) << "\n";
  }

  std::vector<TPortInfo> ports;
  HRESULT hr = ListDirectMusicPorts(ports);
  if (FAILED(hr)) {
    Out << "output ports: none (DirectMusic is not available: " << HresultText(hr) << ")\n";
  } else {
    Out << "output ports: " << ports.size() << "\n";
    for (std::size_t i = 0; i < ports.size(); ++i)
      Out << "  " << i << ": " << ports[i].Description << " " << GuidText(ports[i].Guid)
          << (ports[i].Usable ? "" : " (not usable: not an output DLS software synthesizer)") << "\n";
  }

  std::string which = O.Bank.empty() ? "the default General MIDI collection" : O.Bank;
  std::string bank = O.Bank.empty() ? std::string() : std::filesystem::absolute(O.Bank).string();
  std::vector<TInstrumentInfo> instruments;
  hr = FAILED(hr) ? hr : ListCollection(bank, instruments);
  if (FAILED(hr)) {
    Out << "instruments of " << which << ": none (the collection cannot be loaded without DirectMusic: "
        << HresultText(hr) << ")\n";
  } else {
    Out << "instruments of " << which << ": " << instruments.size() << "\n";
    for (const TInstrumentInfo& inst : instruments)
      Out << "  " << PatchText(static_cast<std::int32_t>(inst.Patch)) << "  " << inst.Name << "\n";
  }
  return 0;
}

int StateSave(const TOptions& O, std::ostream& Out, std::ostream& Err) {
  if (!O.Bank.empty() && !std::filesystem::is_regular_file(O.Bank)) {
    Err << "zthost: bank file not found: " << O.Bank << "\n";
    return 1;
  }
  THostSession session;
  if (!session.Open(O.Plugin)) {
    Err << "zthost: " << session.Error() << "\n";
    return 1;
  }
  // The switches, the port and the bank have no operation of their own in
  // the plug-in interface: they go in through the plug-in's state load.
  if (!O.Bank.empty() || O.MidiPort || O.Reverb || O.Chorus) {
    TStateFields fields;
    std::string error;
    if (!ParseStateStream(session.SaveState(), fields, error)) {
      Err << "zthost: the plug-in saved a state this host cannot read: " << error << "\n";
      return 1;
    }
    if (!O.Bank.empty()) fields.BankFile = std::filesystem::absolute(O.Bank).string();
    if (O.MidiPort) fields.MidiPort = *O.MidiPort;
    if (O.Reverb) fields.EffectFlags |= 1;
    if (O.Chorus) fields.EffectFlags |= 2;
    session.LoadState(BuildStateStream(fields));
  }
  if (O.Volume) session.Plug()->ApplyParameter(0, *O.Volume, 0x11);  // store and move the knob
  std::vector<BYTE> state = session.SaveState();
  std::string error;
  if (!WriteFile(O.File, state, error)) {
    Err << "zthost: " << error << "\n";
    return 1;
  }
  Out << "wrote " << state.size() << " bytes of state to " << O.File << "\n";
  return 0;
}

int StateShow(const TOptions& O, std::ostream& Out, std::ostream& Err) {
  std::vector<BYTE> bytes;
  std::string error;
  if (!ReadFile(O.File, bytes, error)) {
    Err << "zthost: " << error << "\n";
    return 1;
  }
  THostSession session;
  if (!session.Open(O.Plugin)) {
    Err << "zthost: " << session.Error() << "\n";
    return 1;
  }
  session.LoadState(bytes);
  TStateFields given;
  if (!ParseStateStream(bytes, given, error)) {
    Err << "zthost: " << O.File << " is not a valid state: " << error
        << "; the instance kept its own settings\n";
    return 1;
  }
  TStateFields held;
  if (!ParseStateStream(session.SaveState(), held, error)) {
    Err << "zthost: the plug-in saved a state this host cannot read: " << error << "\n";
    return 1;
  }
  std::int32_t volume = session.Plug()->ApplyParameter(0, 0, 2);
  Out << "state of " << O.File << " (" << bytes.size() << " bytes) as the instance holds it:\n";
  PrintState(Out, held, volume);
  if (given.Volume != held.Volume) Out << "note: the stream's volume " << given.Volume << " was bounded to " << held.Volume << "\n";
  if (given.MidiPort != held.MidiPort)
    Out << "note: the stream's MIDI port " << given.MidiPort << " was bounded to " << held.MidiPort << "\n";
  if (given.EffectFlags != held.EffectFlags)
    Out << "note: the stream's effect flags " << Hex(static_cast<std::uint32_t>(given.EffectFlags))
        << " hold bits the instrument does not know\n";
  if (std::string port = MissingPortNote(held.PortGuid); !port.empty()) Out << "note: " << port << "\n";
  if (given.BankFile != held.BankFile)
    Out << "note: the bank file " << given.BankFile << " was not found; the default collection is used\n";
  if (given.Trailing) Out << "note: " << given.Trailing << " bytes after the state were ignored\n";
  return 0;
}

}  // namespace

int RunZtHost(int argc, const char* const* argv, std::ostream& Out, std::ostream& Err) {
  CLI::App app{"zthost: a test host for the Zorbi Tavik instrument plug-in.\n"
               "It loads the plug-in (ZorbiTavik.so beside this program, or --plugin PATH), makes one\n"
               "instance and drives it through the plug-in interface.",
               "zthost"};
  app.require_subcommand(1);
  app.footer(
      "Commands:\n"
      "  zthost [--plugin PATH] info [--bank FILE]\n"
      "  zthost [--plugin PATH] state save OUT [--volume V] [--bank FILE] [--midi-port N] [--reverb] [--chorus]\n"
      "  zthost [--plugin PATH] state show IN\n"
      "  zthost [--plugin PATH] render IN.mid -o OUT.wav [--bank FILE.dls] [--rate HZ] [--block FRAMES]\n"
      "         [--volume V] [--reverb] [--chorus] [--midi-port N] [--state FILE] [--tail SECONDS] [--pcm16]\n"
      "Each command has its own --help. Errors go to stderr with a non-zero exit code.");
  TOptions o;
  app.add_option("--plugin", o.Plugin, "The plug-in library to load (default: ZorbiTavik.so beside zthost)")
      ->check(CLI::ExistingFile);

  CLI::App* info = app.add_subcommand(
      "info", "Show the information record, the parameter's name and value, the output ports DirectMusic "
              "lists and the instruments of the collection with their patch codes");
  info->fallthrough();
  info->add_option("--bank", o.Bank, "A DLS bank file whose instruments to list (default: the General MIDI collection)");

  CLI::App* state = app.add_subcommand("state", "Write or show an instance's saved state");
  state->require_subcommand(1);
  state->fallthrough();
  CLI::App* save = state->add_subcommand(
      "save", "Write the state of a new instance, after applying the options through the plug-in's own "
              "operations, to OUT");
  save->fallthrough();
  save->add_option("OUT", o.File, "The file to write")->required();
  save->add_option("--volume", o.Volume, "The volume parameter, 0..160 (128 is unity)")->check(CLI::Range(0, 160));
  save->add_option("--bank", o.Bank, "A DLS bank file for the instance to load");
  save->add_option("--midi-port", o.MidiPort, "The MIDI input port the instance listens to, 0..255")
      ->check(CLI::Range(0, 255));
  save->add_flag("--reverb", o.Reverb, "Switch the built-in reverb on");
  save->add_flag("--chorus", o.Chorus, "Switch the built-in chorus on");
  CLI::App* show = state->add_subcommand(
      "show", "Load the state in IN into a new instance and show what the instance then holds");
  show->fallthrough();
  show->add_option("IN", o.File, "The state file to load")->required();

  TRenderOptions ro;
  CLI::App* render = app.add_subcommand(
      "render", "Play a Standard MIDI File (format 0 or 1) through an instance and write its output to a WAV "
                "file (32-bit float stereo, or 16-bit with --pcm16), then print one summary line");
  render->fallthrough();
  render->add_option("IN", ro.Input, "The MIDI file to play")->required();
  render->add_option("-o,--output", ro.Output, "The WAV file to write")->required();
  render->add_option("--bank", ro.Bank, "A DLS bank file for the instance to load (default: the General MIDI collection)");
  render->add_option("--rate", ro.Rate, "The sample rate in Hz (default 44100)");
  render->add_option("--block", ro.Block, "Frames per render call (default 512)");
  render->add_option("--volume", ro.Volume, "The volume parameter, 0..160 (128 is unity)")->check(CLI::Range(0, 160));
  render->add_flag("--reverb", ro.Reverb, "Switch the built-in reverb on");
  render->add_flag("--chorus", ro.Chorus, "Switch the built-in chorus on");
  render->add_option("--midi-port", ro.MidiPort, "The MIDI port the instance listens to and the events carry, 0..255")
      ->check(CLI::Range(0, 255));
  render->add_option("--state", ro.State, "A state file (zthost state save) to load before the options above");
  render->add_option("--tail", ro.Tail, "Seconds to go on rendering after the last event (default 2)");
  render->add_flag("--pcm16", ro.Pcm16, "Write 16-bit samples instead of 32-bit float");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e, Out, Err);
  }
  try {
    if (info->parsed()) return Info(o, Out, Err);
    if (save->parsed()) return StateSave(o, Out, Err);
    if (show->parsed()) return StateShow(o, Out, Err);
    if (render->parsed()) {
      ro.Plugin = o.Plugin;
      ro.Progress = &Err == &std::cerr && isatty(STDERR_FILENO);
      return RunRender(ro, Out, Err);
    }
  } catch (const std::exception& e) {
    Err << "zthost: " << e.what() << "\n";
    return 1;
  }
  Err << "zthost: no command\n";
  return 2;
}

}  // namespace zt::host
