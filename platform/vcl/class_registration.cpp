// The registry entries of the component library's own classes, their
// published properties and the colour names.
#include "vcl/controls.h"
#include "vcl/forms.h"
#include "vcl/typinfo.h"

void RegisterStandardClasses() {
  RegisterStandardColors();
  RegisterClassInfo<TPersistent>("TPersistent");
  RegisterClassInfo<TComponent, TPersistent>("TComponent").Property<&TComponent::SetTag>("Tag");
  RegisterClassInfo<TControl, TComponent>("TControl")
      .Property<&TControl::SetLeft>("Left")
      .Property<&TControl::SetTop>("Top")
      .Property<&TControl::SetWidth>("Width")
      .Property<&TControl::SetHeight>("Height")
      .Property<&TControl::SetEnabled>("Enabled")
      .Property<&TControl::SetVisible>("Visible");
  RegisterClassInfo<TWinControl, TControl>("TWinControl");
  RegisterClassInfo<TCustomForm, TWinControl>("TCustomForm").Property<&TCustomForm::SetCaption>("Caption");
  RegisterClassInfo<TForm, TCustomForm>("TForm");
}
