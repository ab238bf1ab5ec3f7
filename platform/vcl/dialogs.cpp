#include "vcl/dialogs.h"

#include <utility>

namespace {
zt::vcl::TOpenDialogHook& Hook() {
  static zt::vcl::TOpenDialogHook hook;
  return hook;
}
}  // namespace

namespace zt::vcl {
void SetOpenDialogHook(TOpenDialogHook H) { Hook() = std::move(H); }
}  // namespace zt::vcl

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner), FFiles(TStringList::Create()) {}

TOpenDialog::~TOpenDialog() { FreeAndNil(FFiles); }

void TOpenDialog::DoShow() {
  if (OnShow) OnShow(this);
}

void TOpenDialog::DoClose() {
  if (OnClose) OnClose(this);
}

bool TOpenDialog::Execute() {
  DoShow();
  std::vector<UnicodeString> files;
  bool ok = false;
  if (Hook()) ok = Hook()(*this, files) && !files.empty();
  DoClose();
  if (!ok) return false;
  if (!FOptions.Contains(ofAllowMultiSelect)) files.resize(1);
  FFiles->Clear();
  for (const UnicodeString& f : files) FFiles->Add(f);
  FFileName = files.front();
  return true;
}
