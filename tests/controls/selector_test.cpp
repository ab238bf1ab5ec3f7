// The selector's value model: code changes are silent, resets to the default
// notify as user changes do, and the range reciprocal follows the range.
#include "controls/selector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "wheel_fixture.h"

namespace {

// A descendant as the controls make one: clamps, stores, shows, notifies.
class TClampSelector : public TCustomSelector {
 public:
  explicit TClampSelector(TComponent* AOwner) : TCustomSelector(AOwner) {}
  VCL_CREATE(TClampSelector)
  void ChangeValue(std::int32_t NewValue, bool Notify) override {
    NewValue = std::clamp(NewValue, Min(), Max());
    Shown = NewValue;
    if (NewValue == FValue) return;
    FValue = NewValue;
    if (Notify) DoChange();
  }
  std::int32_t Shown = -1;
};

class Selector : public ::testing::Test {
 protected:
  void SetUp() override {
    S = TClampSelector::Create(nullptr);
    S->SetMinMax(1, 100);
    Log.Attach(S);
  }
  void TearDown() override { S->Free(); }
  TClampSelector* S = nullptr;
  zt::test::TEventLog Log;
};

TEST_F(Selector, ACodeChangeShowsTheValueWithoutTellingTheOwner) {
  EXPECT_EQ(S->DefaultValue(), NoDefaultValue);
  EXPECT_EQ(S->HighVisibility(), HV_OnDown);
  S->SetValue(40);
  EXPECT_EQ(S->Value(), 40);
  EXPECT_EQ(S->Shown, 40);
  S->SetValue(500);
  EXPECT_EQ(S->Value(), 100) << "the descendant clamps";
  EXPECT_TRUE(Log.Events.empty());
  // A new range does not clamp on its own; the next change does.
  S->SetMinMax(1, 50);
  EXPECT_EQ(S->Value(), 100);
  S->SetValue(S->Value());
  EXPECT_EQ(S->Value(), 50);
}

TEST_F(Selector, AResetToTheDefaultIsAUserChangeFollowedByARelease) {
  S->SetValue(10);
  S->ResetToDefault();
  EXPECT_TRUE(Log.Events.empty()) << "without a default a reset does nothing";
  EXPECT_EQ(S->Value(), 10);

  S->SetDefaultValue(64);
  S->ResetToDefault();
  EXPECT_EQ(S->Value(), 64);
  EXPECT_EQ(Log.Events, (std::vector<std::string>{"change 64", "release"}));

  // Already at the default: the gesture still ends, but nothing changed.
  Log.Events.clear();
  S->ResetToDefault();
  EXPECT_EQ(Log.Events, (std::vector<std::string>{"release"}));
}

TEST_F(Selector, TheRangeReciprocalFollowsEveryRange) {
  struct Case {
    std::int32_t Min, Max;
    double Reciprocal;
  };
  const Case cases[] = {
      {0, 10, 0.1}, {-5, 5, 0.1},
      {7, 7, 0.0},                                                      // one value: nothing to divide by
      {9, 3, 0.0},  {-2147483647 - 1, 2147483647, 1.0 / 4294967295.0},  // no overflow
  };
  for (const Case& c : cases) {
    S->SetMin(c.Min);
    S->SetMax(c.Max);
    EXPECT_DOUBLE_EQ(S->RangeReciprocal(), c.Reciprocal) << c.Min << ".." << c.Max;
  }
}

}  // namespace
