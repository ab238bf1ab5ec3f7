/*
 * Implements the zthost command line: it declares the commands and their options, parses the
 * arguments and runs the chosen command. Info, state save and state show are carried out here on a
 * session that lives as long as the command, while render, snapshot and patches are handed to
 * their own run functions with an option struct. Parsing fills these structs through references,
 * so their values count only after the parse. Results go to Out, complaints to Err, and the exit
 * code is 0 or 1.
 */
#include "lib/zthost_cli.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include <unistd.h>

#include "core/plug_interface.h"
#include "dmusic/dmusic.h"
#include "lib/command_support.h"
#include "lib/dmusic_probe.h"
#include "lib/input_file.h"
#include "lib/midi_file.h"
#include "lib/patches_command.h"
#include "lib/render_command.h"
#include "lib/snapshot_command.h"
#include "lib/state_file.h"

namespace zt::host {
namespace {

std::string Hex(std::uint32_t V) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", V);
  return buf;
}

// Replaces the file with Bytes. Each step runs only if the stream is still good, so one test at
// the end covers opening, writing and closing.
bool WriteFile(const std::string& Path, const std::vector<BYTE>& Bytes, std::string& Error) {
  // Cleared so that an errno left by earlier work is not given as the reason; if it is still 0
  // after a failure, the message goes without one.
  errno = 0;
  std::ofstream out(Path, std::ios::binary | std::ios::trunc);
  if (out) out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
  // The stream buffers, so a full disk may show up only when closing pushes out the rest. Leaving
  // that to the destructor would lose the error.
  if (out) out.close();
  if (!out) {
    Error = "cannot write " + Path + (errno ? std::string(": ") + std::strerror(errno) : std::string());
    return false;
  }
  return true;
}

// The volume as the plug-in shows it in the host's hint line.
std::string VolumeText(std::int32_t Volume) {
  // The percentage is rounded to a whole number: 128 is 128 * 100 / 160 = 80 and prints as "128
  // (80% of 160)".
  return std::to_string(Volume) + " (" + std::to_string(static_cast<long long>(std::nearbyint(Volume * 100.0 / 160))) +
         "% of 160)";
}

// The volume comes as its own argument, and F.Volume is not used: StateShow passes what the
// plug-in's parameter reads at that moment.
void PrintState(std::ostream& Out, const TStateFields& F, std::int32_t Volume) {
  Out << "volume:      " << VolumeText(Volume) << "\n";
  Out << "output port: " << (F.PortGuid == GUID_NULL ? std::string("default") : GuidText(F.PortGuid)) << "\n";
  // Reverb and chorus are single bits of the flags. Other bits are not shown here; StateShow
  // mentions them when the instance did not keep them.
  Out << "reverb:      " << ((F.EffectFlags & DMUS_EFFECT_REVERB) ? "on" : "off") << "\n";
  Out << "chorus:      " << ((F.EffectFlags & DMUS_EFFECT_CHORUS) ? "on" : "off") << "\n";
  Out << "MIDI port:   " << F.MidiPort << "\n";
  Out << "bank:        "
      << (F.BankFile.empty() ? std::string("(the default General MIDI collection)") : Printable(F.BankFile)) << "\n";
  for (int i = 0; i < 16; ++i) {
    char label[16];
    // Channels are numbered from 1 for the reader, so "channel 10" is Patches[9]. The width of 2
    // keeps the column straight.
    std::snprintf(label, sizeof label, "channel %2d:  ", i + 1);
    Out << label << PatchText(F.Patches[i]) << "\n";
  }
}

// Options of info, state save and state show. File is the output of save and the input of show,
// which cannot clash because one run takes one of them. Plugin also serves the other commands,
// which get a copy of it after parsing.
struct TOptions {
  std::string Plugin;
  std::string File;
  TInstanceOptions Instance;
};

// Prints the record, the parameters, the output ports and the instruments in that order, as it
// learns them. A failure in a later part therefore returns 1 with the earlier parts already on
// Out.
int Info(const TOptions& O, std::ostream& Out, std::ostream& Err) {
  // Checked before the session is opened, so a bad bank option costs no loading of the plug-in.
  if (!CheckBankOption(O.Instance, Err)) return 1;
  THostSession session;
  if (!OpenSession(session, O.Plugin, Err)) return 1;
  TZorbiPlug* plug = session.Plug();
  const TPlugInfo* info = plug->Info();
  Out << "plug-in: " << Printable(session.Library().Path()) << "\n";
  // Everything below reads through this pointer, so a missing record ends the command.
  if (!info) {
    Err << "zthost: the instance has no information record\n";
    return 1;
  }
  Out << "information record:\n";
  Out << "  interface version:  " << info->Version << "\n";
  // Either name may be null in the record, and a placeholder stands in for it.
  Out << "  long name:          " << Printable(info->LongName ? info->LongName : "(none)") << "\n";
  Out << "  short name:         " << Printable(info->ShortName ? info->ShortName : "(none)") << "\n";
  Out << "  flags:              " << Hex(static_cast<std::uint32_t>(info->Flags)) << "\n";
  Out << "  parameters:         " << info->NumParams << "\n";
  // NumParams comes from the plug-in, so the listing stops at 64 whatever number it states. The
  // count printed above is still the stated one.
  for (std::int32_t i = 0; i < info->NumParams && i < 64; ++i) {
    // The plug-in writes at most 64 bytes; the buffer leaves room to spare.
    char name[256] = {};
    plug->QueryName(0, i, 0, name);
    // The last byte is set again after the call, so printing the name stops inside the buffer.
    name[sizeof name - 1] = '\0';
    Out << "parameter " << i << ": \"" << Printable(name) << "\" = " << VolumeText(plug->ApplyParameter(i, 0, pf::Get))
        << "\n";
  }

  std::vector<TPortInfo> ports;
  // A failure here does not end the command yet: it is printed as a result, and hr is kept for the
  // test before the instruments are listed.
  HRESULT hr = ListDirectMusicPorts(ports);
  if (FAILED(hr)) {
    Out << "output ports: none (DirectMusic is not available: " << DirectMusicErrorText(hr) << ")\n";
  } else {
    Out << "output ports: " << ports.size() << "\n";
    for (std::size_t i = 0; i < ports.size(); ++i)
      Out << "  " << i << ": " << Printable(ports[i].Description) << " " << GuidText(ports[i].Guid)
          << (ports[i].Usable ? "" : " (not usable: not an output DLS software synthesizer)") << "\n";
  }

  const std::string& bank = O.Instance.Bank;
  std::string which = bank.empty() ? "the default General MIDI collection" : Printable(bank);
  // This still holds the result of the port listing. Without DirectMusic the command fails only
  // now, after showing what it could show without it.
  if (FAILED(hr)) {
    Err << "zthost: the instruments of " << which << " cannot be listed without DirectMusic\n";
    return 1;
  }
  std::vector<TInstrumentInfo> instruments;
  std::string why;
  // A relative bank path is resolved against the current directory. An empty one stays empty,
  // which stands for the default collection, as in the text of which above.
  hr = ListCollection(bank.empty() ? std::string() : std::filesystem::absolute(bank).string(), instruments, &why);
  if (FAILED(hr)) {
    Err << "zthost: cannot load " << which << ": " << why << "\n";
    return 1;
  }
  Out << "instruments of " << which << ": " << instruments.size() << "\n";
  for (const TInstrumentInfo& inst : instruments)
    Out << "  " << PatchText(static_cast<std::int32_t>(inst.Patch)) << "  " << Printable(inst.Name) << "\n";
  return 0;
}

// Makes a fresh instance, applies the options to it and writes what the session then saves. The
// bytes come from the instance itself and not from BuildStateStream, so the file holds the
// plug-in's own idea of its state.
int StateSave(const TOptions& O, std::ostream& Out, std::ostream& Err) {
  if (!CheckBankOption(O.Instance, Err)) return 1;
  THostSession session;
  if (!OpenSession(session, O.Plugin, Err)) return 1;
  // ApplyOptions needs somewhere to put the fields; this command has no use for them afterwards.
  TStateFields fields;
  if (!ApplyOptions(session, O.Instance, fields, Err)) return 1;
  std::vector<BYTE> state = session.SaveState();
  std::string error;
  // The file is not touched until the instance has delivered its state, so a failure in an earlier
  // step leaves an existing file as it was.
  if (!WriteFile(O.File, state, error)) {
    Err << "zthost: " << Printable(error) << "\n";
    return 1;
  }
  Out << "wrote " << state.size() << " bytes of state to " << Printable(O.File) << "\n";
  return 0;
}

// Compares two readings of a state: given is what the file says, held is what the instance has
// after loading it. The main printout shows held, and each difference that matters becomes a note,
// so a state that was altered on loading still exits with 0.
int StateShow(const TOptions& O, std::ostream& Out, std::ostream& Err) {
  std::vector<BYTE> bytes;
  TStateFields given;
  // Read before the session is opened, so an unreadable file is reported without loading the
  // plug-in. The raw bytes are kept as well, since they are what the instance loads.
  if (!ReadStateFile(O.File, bytes, given, Err)) return 1;
  THostSession session;
  if (!OpenSession(session, O.Plugin, Err)) return 1;
  session.LoadState(bytes);
  TStateFields held;
  // Called with default options for the sake of held, which it fills in. It has to follow
  // LoadState, or held would describe the new instance instead of the loaded state.
  if (!ApplyOptions(session, {}, held, Err)) return 1;
  Out << "state of " << Printable(O.File) << " (" << bytes.size() << " bytes) as the instance holds it:\n";
  PrintState(Out, held, session.Plug()->ApplyParameter(0, 0, pf::Get));
  // If the file says 200 and the instance holds 160, this prints "the stream's volume 200 was
  // bounded to 160".
  if (given.Volume != held.Volume)
    Out << "note: the stream's volume " << given.Volume << " was bounded to " << held.Volume << "\n";
  if (given.MidiPort != held.MidiPort)
    Out << "note: the stream's MIDI port " << given.MidiPort << " was bounded to " << held.MidiPort << "\n";
  if (given.EffectFlags != held.EffectFlags)
    Out << "note: the stream's effect flags " << Hex(static_cast<std::uint32_t>(given.EffectFlags))
        << " hold bits the instrument does not know\n";
  // An empty string means there is nothing to say about the port, so no note is printed.
  if (std::string port = MissingPortNote(held.PortGuid); !port.empty()) Out << "note: " << port << "\n";
  // The note takes any difference in the path to mean that the file was not found, and it names
  // the path from the stream because held no longer has it.
  if (given.BankFile != held.BankFile)
    Out << "note: the bank file " << Printable(given.BankFile) << " was not found; the default collection is used\n";
  if (given.Trailing) Out << "note: " << given.Trailing << " bytes after the state were ignored\n";
  return 0;
}

}  // namespace

// Runs one command line and returns its exit code. The streams are parameters, so a caller can
// capture both outputs; the option structs are locals that must stay alive until the chosen
// command returns, because the parser writes into them by reference.
int RunZtHost(int argc, const char* const* argv, std::ostream& Out, std::ostream& Err) {
  CLI::App app{
      "zthost: a test host for the Zorbi Tavik instrument plug-in.\n"
      "It loads the plug-in (ZorbiTavik.so beside this program, or --plugin PATH), makes one\n"
      "instance and drives it through the plug-in interface.",
      "zthost"};
  // Exactly one command must be named. None, or a second one, is a parse error and ends in the
  // first catch below.
  app.require_subcommand(1);
  app.footer(
      "Commands:\n"
      "  zthost [--plugin PATH] info [--bank FILE]\n"
      "  zthost [--plugin PATH] state save OUT [--volume V] [--bank FILE] [--midi-port N] [--reverb] [--chorus]\n"
      "  zthost [--plugin PATH] state show IN\n"
      "  zthost [--plugin PATH] render IN.mid -o OUT.wav [--bank FILE] [--rate HZ] [--block FRAMES]\n"
      "         [--volume V] [--reverb] [--chorus] [--midi-port N] [--state FILE] [--tail SECONDS] [--pcm16]\n"
      "  zthost [--plugin PATH] snapshot -o OUT.png [--dpi N] [--bank FILE] [--state FILE]\n"
      "         [--play IN.mid [--until SECONDS]]\n"
      "  zthost [--plugin PATH] patches [--channel N] [--bank FILE]\n"
      "A bank FILE is a DLS collection or a SoundFont (.sf2, .sf3). Each command has its own --help.\n"
      "Errors go to stderr with exit code 1.");
  TOptions o;
  // The existence check runs only when the option is given. Left out, o.Plugin stays empty and the
  // default library applies.
  app.add_option("--plugin", o.Plugin, "The plug-in library to load (default: ZorbiTavik.so beside zthost)")
      ->check(CLI::ExistingFile);

  CLI::App* info =
      app.add_subcommand("info",
                         "Show the information record, the parameter's name and value, the output ports DirectMusic "
                         "lists and the instruments of the collection with their patch codes");
  // Lets an option this command does not know go up to the parent, so --plugin may also stand
  // after the command's name.
  info->fallthrough();
  info->add_option("--bank", o.Instance.Bank,
                   "A DLS, SF2 or SF3 file whose instruments to list (default: the General MIDI collection)");

  CLI::App* state = app.add_subcommand("state", "Write or show an instance's saved state");
  state->require_subcommand(1);
  // Needed here as well as on save and show: --plugin written after "state save" climbs from save
  // to state and from there to the program.
  state->fallthrough();
  CLI::App* save =
      state->add_subcommand("save",
                            "Write the state of a new instance, after applying the options through the plug-in's own "
                            "operations, to OUT");
  save->fallthrough();
  save->add_option("OUT", o.File, "The file to write")->required();
  // The options that set up an instance, for the commands that take them.
  auto instanceOptions = [](CLI::App* Command, TInstanceOptions& I, const char* PortText) {
    // The references bind to the struct passed in, so save fills o.Instance and render fills
    // ro.Instance, and neither sees the other's values. Ranges are checked while parsing: a volume
    // of 161 is refused before any plug-in is loaded.
    Command->add_option("--volume", I.Volume, "The volume parameter, 0..160 (128 is unity)")->check(CLI::Range(0, 160));
    Command->add_option("--bank", I.Bank,
                        "A DLS, SF2 or SF3 file for the instance to load "
                        "(default: the General MIDI collection)");
    Command->add_option("--midi-port", I.MidiPort, PortText)->check(CLI::Range(0, 255));
    Command->add_flag("--reverb", I.Reverb, "Switch the built-in reverb on");
    Command->add_flag("--chorus", I.Chorus, "Switch the built-in chorus on");
  };
  instanceOptions(save, o.Instance, "The MIDI input port the instance listens to, 0..255");
  CLI::App* show =
      state->add_subcommand("show", "Load the state in IN into a new instance and show what the instance then holds");
  show->fallthrough();
  // Shares o.File with the OUT of save. Both are required positionals, but only the command
  // actually named asks for its own.
  show->add_option("IN", o.File, "The state file to load")->required();

  // Render, snapshot and patches each have a struct of their own with a Plugin member, which
  // parsing does not fill; it is copied from o before the command runs.
  TRenderOptions ro;
  CLI::App* render =
      app.add_subcommand("render",
                         "Play a Standard MIDI File (format 0 or 1) through an instance and write its output to a WAV "
                         "file (32-bit float stereo, or 16-bit with --pcm16; RF64 when it would pass the 4 GiB of "
                         "a WAV file), then print one summary line. The song ends at the later of its last event "
                         "and its last End-of-Track; --tail seconds follow. Each event sounds at its own frame "
                         "(within the synthesizer's 64-frame step): a block ends where an event starts");
  render->fallthrough();
  render->add_option("IN", ro.Input, "The MIDI file to play (a regular file of at most 64 MiB)")->required();
  render
      ->add_option("-o,--output", ro.Output,
                   "The WAV file to write; - writes it to the standard output and the summary line to stderr")
      ->required();
  instanceOptions(render, ro.Instance, "The MIDI port the instance listens to and the events carry, 0..255");
  // The limits are part of the check and not only of the help text, so RunRender gets no rate from
  // this parser outside them.
  render->add_option("--rate", ro.Rate, "The sample rate in Hz, 8000..96000 (default 44100)")
      ->check(CLI::Range(8000, 96000));
  render
      ->add_option("--block", ro.Block,
                   "The longest block in frames, 1..65536 (default 512); a block also ends at an event")
      ->check(CLI::Range(1, 65536));
  render->add_option("--state", ro.State, "A state file (zthost state save) to load before the options above");
  render
      ->add_option("--tail", ro.Tail,
                   "Seconds, 0..3600, to go on rendering after the song's end: the later of its last event and "
                   "its last End-of-Track (default 2)")
      ->check(CLI::Range(0.0, 3600.0));
  render->add_flag("--pcm16", ro.Pcm16, "Write 16-bit samples instead of 32-bit float");

  TSnapshotOptions so;
  CLI::App* snapshot =
      app.add_subcommand("snapshot",
                         "Show an instance's editor in a window of the host's own, optionally after playing a "
                         "Standard MIDI File through it up to a time (the editor's meters and animations run with "
                         "the music), and save what the editor draws as a PNG file");
  snapshot->fallthrough();
  snapshot->add_option("-o,--output", so.Output, "The PNG file to write")->required();
  snapshot->add_option("--dpi", so.Dpi, "The screen's density in pixels per inch, 96..384 (default 96)")
      ->check(CLI::Range(96, 384));
  snapshot->add_option("--bank", so.Bank,
                       "A DLS, SF2 or SF3 file for the instance to load "
                       "(default: the General MIDI collection)");
  snapshot->add_option("--state", so.State, "A state file (zthost state save) to load first");
  snapshot->add_option("--play", so.Play, "A MIDI file to play through the instance before the snapshot");
  // The upper limit is the same constant that bounds a song's length, so it should be changed
  // there and not here.
  snapshot->add_option("--until", so.Until, "How many seconds of the song to play (default: all of it)")
      ->check(CLI::Range(0.0, kMaxSongSeconds));

  TPatchesOptions po;
  CLI::App* patches =
      app.add_subcommand("patches",
                         "List what the patch dialog of a channel lists, grouped as its tree groups it: the drum "
                         "instruments for channel 10, the melodic ones for the others; instruments that follow one "
                         "with the same program and bank MSB stand under it (indented)");
  patches->fallthrough();
  patches->add_option("--channel", po.Channel, "The MIDI channel, 1..16 (default 1)")->check(CLI::Range(1, 16));
  patches->add_option("--bank", po.Bank, "A DLS, SF2 or SF3 file (default: the General MIDI collection)");

  try {
    // This throws for --help as well as for mistakes. In both cases app.exit prints the text and
    // its result tells them apart: 0 for help, anything else for an error.
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help is a success; every error, whatever CLI11 numbers it, exits with 1.
    return app.exit(e, Out, Err) == 0 ? 0 : 1;
  }
  // Turns an exception from a command, such as one from the file system library, into one line on
  // Err and exit code 1, where it would otherwise leave this function.
  try {
    if (info->parsed()) return Info(o, Out, Err);
    // The tests ask save and show directly. Their parent counts as parsed too, but says nothing
    // about which of the two was named.
    if (save->parsed()) return StateSave(o, Out, Err);
    if (show->parsed()) return StateShow(o, Out, Err);
    if (render->parsed()) {
      ro.Plugin = o.Plugin;
      // Progress is meant for a person at a terminal. A caller that passes its own stream gets
      // none, and neither does a run whose stderr goes to a file or a pipe.
      ro.Progress = &Err == &std::cerr && isatty(STDERR_FILENO);
      return RunRender(ro, Out, Err);
    }
    if (snapshot->parsed()) {
      so.Plugin = o.Plugin;
      return RunSnapshot(so, Out, Err);
    }
    if (patches->parsed()) {
      po.Plugin = o.Plugin;
      return RunPatches(po, Out, Err);
    }
  } catch (const std::exception& e) {
    Err << "zthost: " << Printable(e.what()) << "\n";
    return 1;
  }
  // The parser already insists on a command, so this is reached only if one is declared above
  // without a branch here. It then fails visibly instead of returning success.
  Err << "zthost: no command\n";
  return 1;
}

}  // namespace zt::host
