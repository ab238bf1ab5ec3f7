// The volume parameter: ApplyParameter's flags, the gain curve, the knob as
// the parameter's view, and the parameter's name.
#include <cmath>
#include <cstring>

#include "tests/core/plug_fixture.h"

namespace zt::test {
namespace {

using host::THostCall;
using host::TRecordingHost;

class PlugParamTest : public PlugTest {};

TEST_F(PlugParamTest, ApplyParameterFlags) {
  // Result is what the call returns, Stored is what Param(0) reads afterwards, and Knob is the
  // wheel's position. They are separate because a call can change one and leave the others: a bad
  // index returns Value untouched and stores nothing.
  struct TCase {
    const char* What;
    std::int32_t Index, Value, Flags;
    std::int32_t Result, Stored, Knob;
  };
  // Every case starts from a new instance: stored 128, knob 128.
  const TCase cases[] = {
      {"get", 0, 0, pf::Get, 128, 128, 128},
      {"host scale, set", 0, 32768, pf::HostScale | pf::Set, 80, 80, 128},
      {"host scale ties to even", 0, 1024, pf::HostScale | pf::Set, 2, 2, 128},
      {"host scale, 3072", 0, 3072, pf::HostScale | pf::Set, 8, 8, 128},
      {"set and move the knob", 0, 33, pf::Set | pf::MoveControl, 33, 33, 33},
      {"host scale without set only maps", 0, 65536, pf::HostScale, 160, 128, 128},
      {"set beyond the range is bounded", 0, 1000, pf::Set | pf::MoveControl, 160, 160, 160},
      {"set below the range is bounded", 0, -7, pf::Set, 0, 0, 128},
      {"index out of range", 5, 77, pf::Set, 77, 128, 128},
      {"negative index", -1, 77, pf::Get, 77, 128, 128},
  };
  for (const TCase& c : cases) {
    TRecordingHost host;
    TTestPlug* plug = NewPlug(host);
    // Host scale maps 0..65536 onto 0..160. So 1024 gives 2.5, which rounds to 2, and 3072 gives
    // 7.5, which rounds to 8.
    EXPECT_EQ(plug->ApplyParameter(c.Index, c.Value, c.Flags), c.Result) << c.What;
    EXPECT_EQ(plug->Param(0), c.Stored) << c.What;
    EXPECT_EQ(Editor(plug).VolWheel->Value(), c.Knob) << c.What;
    // No case passes ShowHint, so even a stored or bounded value must leave the hint list empty.
    EXPECT_TRUE(host.Hints().empty()) << c.What;
  }
}

TEST_F(PlugParamTest, StoreWithHintShowsThePercentageOfTheKnobsMaximum) {
  TRecordingHost host;
  TTestPlug* plug = NewPlug(host);
  EXPECT_EQ(plug->ApplyParameter(0, 128, pf::Set | pf::ShowHint), 128);
  EXPECT_EQ(plug->ApplyParameter(0, 40, pf::Set | pf::ShowHint), 40);
  // The knob's maximum is 160, so 128 is 80% and 40 is 25%.
  EXPECT_EQ(host.Hints(), (std::vector<std::string>{"80%", "25%"}));
  // The knob was not moved: flag 5 is what the knob's own change event uses.
  EXPECT_EQ(Editor(plug).VolWheel->Value(), 128);
}

TEST_F(PlugParamTest, KnobMovedByTheUserTellsTheHostAndStoresTheValue) {
  TRecordingHost host;
  TTestPlug* plug = NewPlug(host, 9);
  Editor(plug).VolWheel->ChangeValue(96, true);
  std::vector<THostCall> changed = host.OfKind(THostCall::kParameterChanged);
  // An assertion that stops the test, since changed[0] below would read past the end of an empty
  // list.
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].Tag, 9);
  EXPECT_EQ(changed[0].ID, 0);
  EXPECT_EQ(changed[0].Value, 96);
  EXPECT_EQ(plug->Param(0), 96);
  EXPECT_EQ(host.Hints(), (std::vector<std::string>{"60%"}));

  // Reset to default comes the same way, as a user change.
  Editor(plug).VolWheel->ResetToDefault();
  // The earlier change to 96 is still recorded, so only the last call belongs to the reset.
  EXPECT_EQ(host.OfKind(THostCall::kParameterChanged).back().Value, 128);
  EXPECT_EQ(plug->Param(0), 128);
}

// The expected figures follow (11^(Volume/128) - 1) / 10. For 64 that is (3.31662 - 1) / 10 =
// 0.23166, and 160 goes above unity.
TEST_F(PlugParamTest, GainFollowsTheVolumeCurve) {
  TRecordingHost host;
  TTestPlug* plug = NewPlug(host);
  struct TCase {
    std::int32_t Volume;
    double Gain;  // times 32768
  };
  for (const TCase& c :
       {TCase{0, 0.0}, TCase{1, 0.001891}, TCase{64, 0.23166}, TCase{127, 0.97958}, TCase{160, 1.903276}}) {
    plug->ApplyParameter(0, c.Volume, pf::Set);
    // Scaled up before comparing, because the raw gain is at most about 0.00006 and a tolerance of
    // 1e-5 would hide real errors.
    EXPECT_NEAR(plug->Gain() * 32768.0, c.Gain, 1e-5) << c.Volume;
  }
  plug->ApplyParameter(0, 128, pf::Set);
  EXPECT_EQ(plug->Gain(), 1.0f / 32768);  // exactly unity, whatever the exponential gives
}

TEST_F(PlugParamTest, QueryNameWritesTheKnobsLongHintOnlyForSectionZero) {
  TRecordingHost host;
  TTestPlug* plug = NewPlug(host);
  // Eight bytes more than the name limit, filled with a marker so that a write past the text
  // shows.
  char name[TTestPlug::kMaxNameBytes + 8];
  std::memset(name, '#', sizeof name);
  plug->QueryName(0, 0, 12345, name);
  EXPECT_STREQ(name, "^b^aVolume");
  // The text takes indices 0 to 9 and its terminator index 10, so 11 is the first byte that must
  // keep its marker.
  EXPECT_EQ(name[11], '#');  // nothing written past the terminator

  for (auto [section, index] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{0, -1}, std::pair{2, 5}}) {
    // Filled again for each pair, so that a name written for one cannot affect the check of the
    // next.
    std::memset(name, '#', sizeof name);
    plug->QueryName(section, index, 0, name);
    for (char ch : name) ASSERT_EQ(ch, '#') << section << "/" << index;
  }
  plug->QueryName(0, 0, 0, nullptr);  // no buffer: nothing
}

}  // namespace
}  // namespace zt::test
