// DirectMusic: the ports it lists, opening a port with its parameters, the
// synth sink's attachment and activation, music buffers, and the 16-bit
// conversion of the render path.
#include <cfenv>
#include <limits>

#include "platform/dmusic_test_support.h"

namespace {

using namespace zt::test::dmusic;

TEST(DirectMusicPorts, ListsOneSoftwareSynthesizerAndPortsTheSystemFiltersOut) {
  Studio s;
  int usable = 0, others = 0;
  DMUS_PORTCAPS caps{};
  DWORD i = 0;
  for (;; ++i) {
    // Set anew before each call, since the size tells EnumPort which structure it may fill.
    caps.dwSize = sizeof caps;
    HRESULT hr = s.Music->EnumPort(i, &caps);
    if (hr != S_OK) {
      EXPECT_EQ(hr, S_FALSE);
      break;
    }
    // The comparison with 5 demands both bits, 1 and 4: flags of 4 alone give 4 and the port is
    // not kept.
    bool keep = caps.dwClass == DMUS_PC_OUTPUTCLASS && (caps.dwFlags & 5) == 5 && !(caps.dwFlags & DMUS_PC_EXTERNAL);
    if (keep) {
      ++usable;
      EXPECT_EQ(std::u16string(caps.wszDescription), u"FluidSynth DLS synthesizer");
      EXPECT_EQ(caps.dwEffectFlags, DMUS_EFFECT_REVERB | DMUS_EFFECT_CHORUS);
      GUID def{};
      // The one port that passes the filter must also be the default one.
      ASSERT_EQ(s.Music->GetDefaultPort(&def), S_OK);
      EXPECT_TRUE(def == caps.guidPort);
    } else {
      ++others;
      // A port that the filter drops is listed all the same, but opening it has to fail.
      DMUS_PORTPARAMS8 p = Studio::Params(44100, 0);
      ComPtr<IDirectMusicPort> port;
      EXPECT_TRUE(FAILED(s.Music->CreatePort(caps.guidPort, &p, port.ReleaseAndGetAddressOf(), nullptr)));
    }
  }
  EXPECT_EQ(usable, 1);
  EXPECT_GE(others, 1);

  caps.dwSize = 100;  // a caller's wrong size is refused, not overrun
  EXPECT_EQ(s.Music->EnumPort(0, &caps), E_INVALIDARG);
}

TEST(DirectMusicPorts, CreatePortHonoursOrReportsEachParameter) {
  struct Case {
    const char* What;
    // The first five are what is asked for; the After values are what p must hold once the call
    // returns. S_FALSE means that the port was opened with something changed, as when 5000 voices
    // become 1000 or the unknown effect bit is dropped. The After values of a case that fails are
    // not compared.
    DWORD Valid, Voices, Groups, Rate, Effects;
    HRESULT Expect;
    DWORD VoicesAfter, GroupsAfter, EffectsAfter;
  };
  const Case cases[] = {
      {"as the plug-in asks", 0x6F, 1000, 1, 44100, 3, S_OK, 1000, 1, 3},
      {"too many voices", 0x6F, 5000, 1, 44100, 0, S_FALSE, 1000, 1, 0},
      {"no channel group", 0x6F, 32, 0, 44100, 0, S_FALSE, 32, 1, 0},
      {"an unknown effect", 0x6F, 32, 1, 48000, DMUS_EFFECT_DELAY | 1, S_FALSE, 32, 1, 1},
      {"a rate FluidSynth cannot run", 0x6F, 32, 1, 192000, 0, DMUS_E_WAVEFORMATNOTSUPPORTED, 32, 1, 0},
      {"a rate below the range", 0x6F, 32, 1, 4000, 0, DMUS_E_WAVEFORMATNOTSUPPORTED, 32, 1, 0},
  };
  Studio s;
  for (const Case& c : cases) {
    DMUS_PORTPARAMS8 p = Studio::Params(c.Rate, c.Effects);
    p.dwValidParams = c.Valid;
    p.dwVoices = c.Voices;
    p.dwChannelGroups = c.Groups;
    ComPtr<IDirectMusicPort> port;
    // GUID_NULL asks for the default port. CreatePort writes the values it settled on back into p,
    // which is why p is built afresh for each case.
    EXPECT_EQ(s.Music->CreatePort(GUID_NULL, &p, port.ReleaseAndGetAddressOf(), nullptr), c.Expect) << c.What;
    // S_FALSE counts as success here, so a changed parameter must still yield a port, and a
    // refused rate must leave the pointer empty.
    EXPECT_EQ(static_cast<bool>(port), SUCCEEDED(c.Expect)) << c.What;
    if (SUCCEEDED(c.Expect)) {
      EXPECT_EQ(p.dwVoices, c.VoicesAfter) << c.What;
      EXPECT_EQ(p.dwChannelGroups, c.GroupsAfter) << c.What;
      EXPECT_EQ(p.dwEffectFlags, c.EffectsAfter) << c.What;
    }
  }

  DMUS_PORTPARAMS8 p = Studio::Params(44100, 0);
  ComPtr<IDirectMusicPort> port;
  p.dwSize = 20;
  EXPECT_EQ(s.Music->CreatePort(GUID_NULL, &p, port.ReleaseAndGetAddressOf(), nullptr), E_INVALIDARG);
  // The right size is restored so that only the unknown GUID can make the next call fail.
  p.dwSize = sizeof p;
  const GUID unknown{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_TRUE(FAILED(s.Music->CreatePort(unknown, &p, port.ReleaseAndGetAddressOf(), nullptr)));
}

TEST(DirectMusicPorts, SinkIsInitialisedActivatedAndLetGoWithThePort) {
  Studio s;
  DMUS_PORTPARAMS8 p = Studio::Params(44100, 0);
  ASSERT_EQ(s.Music->CreatePort(GUID_NULL, &p, s.Port.ReleaseAndGetAddressOf(), nullptr), S_OK);

  // No sink yet: the port cannot start.
  EXPECT_EQ(s.Port->Activate(TRUE), DMUS_E_NOSYNTHSINK);

  // The test keeps a reference of its own through this plain pointer until the Release at the end,
  // so the sink can still be inspected after the port is gone.
  auto* sink = new TestSink(44100);
  ComPtr<IKsControl> ks;
  ASSERT_EQ(s.Port.As(IID_IKsControl, ks), S_OK);
  KSPROPERTY prop{GUID_DMUS_PROP_SetSynthSink, 0, KSPROPERTY_TYPE_SET};
  // The property's data is the interface pointer itself, so the call gets the address of a
  // variable of exactly this type. A size of 4 cannot hold a 64-bit pointer.
  IDirectMusicSynthSink* data = sink;
  EXPECT_EQ(ks->KsProperty(&prop, sizeof prop, &data, 4, nullptr), E_INVALIDARG);  // data too short
  KSPROPERTY other{GUID_DefaultGMCollection, 0, KSPROPERTY_TYPE_SET};
  EXPECT_EQ(ks->KsProperty(&other, sizeof other, &data, sizeof data, nullptr), DMUS_E_UNKNOWN_PROPERTY);
  ASSERT_EQ(ks->KsProperty(&prop, sizeof prop, &data, sizeof data, nullptr), S_OK);
  EXPECT_EQ(sink->InitCalls, 1);
  // The sink received its synthesizer while the property was being set; the calls below go through
  // this pointer, so the test stops here if it is null.
  ASSERT_NE(sink->Synth, nullptr);

  // Room for 32 stereo frames, two samples each.
  std::vector<short> out(64, 0);
  EXPECT_EQ(sink->Synth->Render(out.data(), 32, 0), DMUS_E_SYNTHINACTIVE);
  ASSERT_EQ(s.Port->Activate(TRUE), S_OK);
  EXPECT_EQ(sink->Activations, std::vector<BOOL>{TRUE});
  // The reset the plug-in sends: off, then on again.
  EXPECT_EQ(sink->Synth->Activate(FALSE), S_OK);
  EXPECT_EQ(sink->Synth->Activate(TRUE), S_OK);
  // This reset went to the synthesizer, not the port, and the sink must hear of it too. The extra
  // parentheses keep the commas in the braces from splitting the macro's arguments.
  EXPECT_EQ(sink->Activations, (std::vector<BOOL>{TRUE, FALSE, TRUE}));
  EXPECT_EQ(sink->Synth->Render(out.data(), 32, 0), S_OK);

  // The sink holds the synthesizer; releasing the port lets go of the sink
  // without calling it again.
  sink->Synth->Release();
  // The reference has just been given back, so the pointer must not be used again.
  sink->Synth = nullptr;
  // ks is another reference to the port. If it were kept, clearing s.Port would not destroy the
  // port, and the sink's count would not drop.
  ks = nullptr;
  ULONG before = sink->Refs;
  s.Port = nullptr;
  EXPECT_EQ(sink->Refs, before - 1);
  // Still the three calls from before: the port does not deactivate the sink on its way out.
  EXPECT_EQ(sink->Activations.size(), 3u);
  sink->Release();
}

TEST(DirectMusicBuffer, PacksTimedMessagesUntilFull) {
  Studio s;
  DMUS_BUFFERDESC bd{sizeof(DMUS_BUFFERDESC), 0, KSDATAFORMAT_SUBTYPE_DIRECTMUSIC, 16384};
  ComPtr<IDirectMusicBuffer> b;
  ASSERT_EQ(s.Music->CreateMusicBuffer(&bd, b.ReleaseAndGetAddressOf(), nullptr), S_OK);

  // 24 bytes an event: 682 fit in 16384 bytes, the next is refused.
  int packed = 0;
  while (b->PackStructured(1000 + packed, 0, 0x90 | (packed << 8)) == S_OK) ++packed;
  // 682 events take 682 * 24 = 16368 bytes; the 16 left over are too few for another.
  EXPECT_EQ(packed, 16384 / 24);
  EXPECT_EQ(b->PackStructured(0, 0, 0x90), DMUS_E_BUFFER_FULL);
  DWORD used = 0;
  ASSERT_EQ(b->GetUsedBytes(&used), S_OK);
  EXPECT_EQ(used, 682u * 24);

  REFERENCE_TIME rt = 0;
  // Starts at 9 so that the 0 expected below must have been written by the call.
  DWORD group = 9, length = 0;
  BYTE* data = nullptr;
  ASSERT_EQ(b->ResetReadPtr(), S_OK);
  ASSERT_EQ(b->GetNextEvent(&rt, &group, &length, &data), S_OK);
  EXPECT_EQ(rt, 1000);
  EXPECT_EQ(group, 0u);
  ASSERT_EQ(b->GetNextEvent(&rt, &group, &length, &data), S_OK);
  // Event n was packed with time 1000 + n and message 0x90 | (n << 8). The second event is
  // therefore at 1001 with message 0x190, stored low byte first as 0x90, 1.
  EXPECT_EQ(rt, 1001);
  EXPECT_EQ(data[0], 0x90);
  EXPECT_EQ(data[1], 1);

  ASSERT_EQ(b->Flush(), S_OK);
  ASSERT_EQ(b->GetUsedBytes(&used), S_OK);
  EXPECT_EQ(used, 0u);
  EXPECT_EQ(b->GetNextEvent(&rt, &group, &length, &data), S_FALSE);
  // Room is available again after Flush, though the buffer had been full.
  EXPECT_EQ(b->PackStructured(5, 1, 0xC0), S_OK);

  bd.cbBuffer = 0xFFFFFFFF;  // not allocated on a caller's word
  EXPECT_EQ(s.Music->CreateMusicBuffer(&bd, b.ReleaseAndGetAddressOf(), nullptr), E_INVALIDARG);
}

TEST(DirectMusicConversion, FloatTo16BitRoundsTiesToEvenClipsAndZeroesNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    // The sample already in the output. The converted X is added to it and the sum is clipped:
    // 30000 + 0.25 * 32768 = 38192 becomes 32767. X is rounded before the addition: 101 and a half
    // step stay 101, whereas rounding the sum 101.5 to even would give 102. A NaN adds nothing, so
    // 1000 stays 1000.
    short Before;
    float X;
    short After;
  };
  // clang-format off
  const Case cases[] = {
      {0, 0.5f / 32768, 0},        {0, 1.5f / 32768, 2},     {0, 2.5f / 32768, 2},
      {0, -0.5f / 32768, 0},       {0, -1.5f / 32768, -2},   {0, -2.5f / 32768, -2},
      {0, 0.6f / 32768, 1},        {0, -0.0f, 0},            {0, 1.0f, 32767},
      {0, -1.0f, -32768},          {0, 2.0f, 32767},         {0, -7.0f, -32768},
      {0, inf, 32767},             {0, -inf, -32768},        {0, nan, 0},
      {1000, nan, 1000},           {30000, 0.25f, 32767},    {-30000, -0.25f, -32768},
      {100, 0.5f / 32768, 100},    {101, 0.5f / 32768, 101}, {-5, 16384.0f / 32768, 16379},
  };
  // clang-format on
  // Each case at every frame of blocks of 1 to 9 frames, on the left or the
  // right channel, so that four-frame steps and the frames after them, at
  // every position, meet every case; and whatever rounding a host set.
  auto check = [](const Case& C, std::size_t Frames, std::size_t At, std::size_t Side, int Mode) {
    // The frames around the tested one get known values: 0.25 * 32768 + 7 = 8199 on the left and
    // -8192 + 7 = -8185 on the right. A case that spills into its neighbours is thus noticed.
    std::vector<float> left(Frames, 0.25f), right(Frames, -0.25f);
    std::vector<short> out(2 * Frames, 7);
    (Side ? right : left)[At] = C.X;
    out[2 * At + Side] = C.Before;
    std::fesetround(Mode);
    zt::platform::dmusic::MixFloatToS16(left.data(), right.data(), out.data(), Frames);
    // Restored before the checks, because a failing ASSERT returns from the lambda at once and
    // would leave the mode set for the rest of the process.
    std::fesetround(FE_TONEAREST);
    for (std::size_t f = 0; f < Frames; ++f) {
      ASSERT_EQ(out[2 * f + Side], f == At ? C.After : (Side ? -8185 : 8199))
          << "x=" << C.X << " into " << C.Before << ", frame " << f << " of " << Frames << ", rounding " << Mode;
      // 2 * f + 1 - Side is the other channel of the same frame, which the case must not touch.
      ASSERT_EQ(out[2 * f + 1 - Side], Side ? 8199 : -8185);
    }
  };
  for (int mode : {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO})
    for (const Case& c : cases)
      for (std::size_t frames = 1; frames <= 9; ++frames)
        for (std::size_t at = 0; at < frames; ++at)
          for (std::size_t side = 0; side < 2; ++side) check(c, frames, at, side, mode);
}

}  // namespace
