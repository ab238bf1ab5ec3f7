// A vector renderer that draws nothing and records every call, so that tests
// of painters can compare the calls they make with the ones expected. Each
// call is kept with its name and its arguments as doubles (colours and flags
// converted exactly), and Text() gives a call as "Name(a,b,...)" with numbers
// in their shortest exact form, independent of the locale.
//
// The gradient tables are real writable tables; each DrawPath records a copy
// of both tables as they are at that moment (Draws), so a test sees the
// colours a fill used even when the table is refilled later. PathHitTest
// answers HitResult.
//
// Threads: [test], one thread.
#pragma once

#include <charconv>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "ostrakit/vector_renderer.h"

namespace zt::test {

struct TRecordedCall {
  std::string Name;
  std::vector<double> Args;

  // [test] "Name(a,b,...)".
  std::string Text() const {
    std::string s = Name + "(";
    for (std::size_t i = 0; i < Args.size(); ++i) {
      if (i) s += ',';
      char buf[32];
      const auto r = std::to_chars(buf, buf + sizeof buf, Args[i]);
      s.append(buf, r.ptr);
    }
    return s + ")";
  }
};

// The tables in force at one DrawPath.
struct TRecordedDraw {
  int Mode = 0;
  TGradientEntry Tables[2][GradientTableSize];
};

class TVectorRecorder final : public IVectorRenderer {
 public:
  std::vector<TRecordedCall> Calls;
  std::vector<TRecordedDraw> Draws;
  int HitResult = 0;
  bool Released = false;  // Release leaves the object alive for inspection
  TGradientEntry Tables[2][GradientTableSize] = {};

  // [test] Every call as text, in order.
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const TRecordedCall& c : Calls) out.push_back(c.Text());
    return out;
  }

  // [test] The calls named Name, as text.
  std::vector<std::string> TextsOf(const std::string& Name) const {
    std::vector<std::string> out;
    for (const TRecordedCall& c : Calls)
      if (c.Name == Name) out.push_back(c.Text());
    return out;
  }

  // [test] Forgets the calls and draws (the tables stay).
  void Clear() {
    Calls.clear();
    Draws.clear();
  }

  void Release() override {
    Put("Release", {});
    Released = true;
  }
  void AttachBuffer(void* Bits, int Width, int Height, int Stride) override {
    Put("AttachBuffer", {Bits ? 1.0 : 0.0, double(Width), double(Height), double(Stride)});
  }
  void SetBlendMode(int Mode) override { Put("SetBlendMode", {double(Mode)}); }
  void SetFillColor(TVectorColor Color) override { Put("SetFillColor", {double(Color)}); }
  void SetLineColor(TVectorColor Color) override { Put("SetLineColor", {double(Color)}); }
  void NoStroke() override { Put("NoStroke", {}); }
  void SetLineWidth(double W) override { Put("SetLineWidth", {W}); }
  void SetLineCap(int Style) override { Put("SetLineCap", {double(Style)}); }
  void SetRasterMode(int Mode) override { Put("SetRasterMode", {double(Mode)}); }
  void ResetTransform() override { Put("ResetTransform", {}); }
  void Rotate(double Angle) override { Put("Rotate", {Angle}); }
  void Scale(double SX, double SY) override { Put("Scale", {SX, SY}); }
  void Translate(double DX, double DY) override { Put("Translate", {DX, DY}); }
  void Line(double X1, double Y1, double X2, double Y2) override { Put("Line", {X1, Y1, X2, Y2}); }
  void Rectangle(double X1, double Y1, double X2, double Y2) override { Put("Rectangle", {X1, Y1, X2, Y2}); }
  void Ellipse(double CX, double CY, double RX, double RY) override { Put("Ellipse", {CX, CY, RX, RY}); }
  void BeginPath() override { Put("BeginPath", {}); }
  void MoveTo(double X, double Y) override { Put("MoveTo", {X, Y}); }
  void LineTo(double X, double Y) override { Put("LineTo", {X, Y}); }
  void HorLineTo(double X) override { Put("HorLineTo", {X}); }
  void VerLineTo(double Y) override { Put("VerLineTo", {Y}); }
  void ArcTo(double RX, double RY, double Angle, bool LargeArc, bool Sweep, double X, double Y) override {
    Put("ArcTo", {RX, RY, Angle, LargeArc ? 1.0 : 0.0, Sweep ? 1.0 : 0.0, X, Y});
  }
  void QuadTo(double CX, double CY, double X, double Y) override { Put("QuadTo", {CX, CY, X, Y}); }
  void CubicTo(double C1X, double C1Y, double C2X, double C2Y, double X, double Y) override {
    Put("CubicTo", {C1X, C1Y, C2X, C2Y, X, Y});
  }
  void AddEllipse(double CX, double CY, double RX, double RY, int Direction) override {
    Put("AddEllipse", {CX, CY, RX, RY, double(Direction)});
  }
  void AddRect(double X1, double Y1, double X2, double Y2, int Direction) override {
    Put("AddRect", {X1, Y1, X2, Y2, double(Direction)});
  }
  void AddRoundRect(double X1, double Y1, double X2, double Y2, double RX, double RY, int Direction) override {
    Put("AddRoundRect", {X1, Y1, X2, Y2, RX, RY, double(Direction)});
  }
  void ClosePath() override { Put("ClosePath", {}); }
  void DrawPath(int Mode) override {
    Put("DrawPath", {double(Mode)});
    TRecordedDraw& d = Draws.emplace_back();
    d.Mode = Mode;
    std::memcpy(d.Tables, Tables, sizeof Tables);
  }
  TGradientEntry* GradientTable(int Target) override {
    Put("GradientTable", {double(Target)});
    return Target == vtLine || Target == vtFill ? Tables[Target] : nullptr;
  }
  void LinearGradient(double X1, double Y1, double X2, double Y2, int Target) override {
    Put("LinearGradient", {X1, Y1, X2, Y2, double(Target)});
  }
  void RadialGradient(double CX, double CY, double R, int Target) override {
    Put("RadialGradient", {CX, CY, R, double(Target)});
  }
  void RadialGradientEx(double CX, double CY, double R, double Angle, double Aspect, int Target) override {
    Put("RadialGradientEx", {CX, CY, R, Angle, Aspect, double(Target)});
  }
  void SetClipBox(int X1, int Y1, int X2, int Y2) override {
    Put("SetClipBox", {double(X1), double(Y1), double(X2), double(Y2)});
  }
  int PathHitTest(double X, double Y, int Mode) override {
    Put("PathHitTest", {X, Y, double(Mode)});
    return HitResult;
  }
  void SetDetailScale(double Value) override { Put("SetDetailScale", {Value}); }
  void SetLineWidths(double A, double B) override { Put("SetLineWidths", {A, B}); }

 private:
  void Put(const char* Name, std::initializer_list<double> Args) { Calls.push_back({Name, Args}); }
};

}  // namespace zt::test
