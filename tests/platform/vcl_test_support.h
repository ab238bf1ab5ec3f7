// Helpers of the component library's tests: forms on the headless screen
// and children placed in them.
#pragma once

#include "vcl/controls.h"
#include "vcl/forms.h"

namespace zt::test {

// A borderless form shown on the screen: its client area is (X, Y, W, H).
inline TForm* ShownForm(int X, int Y, int W, int H) {
  TForm* form = TForm::Create(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(X, Y, W, H);
  form->Show();
  if (Application) Application->ProcessMessages();
  return form;
}

// A new control of class C owned by and placed in Parent, optionally named.
template <typename C>
C* Place(TWinControl* Parent, int Left, int Top, int Width, int Height, const char16_t* Name = nullptr) {
  C* c = C::Create(Parent);
  if (Name) c->SetName(Name);
  c->SetBounds(Left, Top, Width, Height);
  c->SetParent(Parent);
  return c;
}

}  // namespace zt::test
