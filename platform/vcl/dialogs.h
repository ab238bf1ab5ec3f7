// The open-file dialog component. The display is headless, so Execute asks
// the hook a test (or a front end) set; without one the dialog is cancelled.
// Every member runs on the GUI thread ([gui]).
#pragma once

#include <functional>
#include <memory>

#include "vcl/classes.h"
#include "vcl/controls.h"
#include "vcl/string_list.h"

enum TOpenOption : std::uint8_t {
  ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate, ofAllowMultiSelect,
  ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, ofShareAware, ofNoReadOnlyReturn,
  ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog, ofNoDereferenceLinks, ofEnableIncludeNotify,
  ofEnableSizing, ofDontAddToRecent, ofForceShowHidden
};
using TOpenOptions = TEnumSet<TOpenOption>;

class TOpenDialog : public TComponent {
 public:
  VCL_CREATE(TOpenDialog)
  // [gui]
  explicit TOpenDialog(TComponent* AOwner);
  ~TOpenDialog() override;

  // [gui] The chosen file (or the one offered first).
  const UnicodeString& FileName() const { return FFileName; }
  void SetFileName(const UnicodeString& V) { FFileName = V; }
  // [gui] "description|mask|description|mask..."
  const UnicodeString& Filter() const { return FFilter; }
  void SetFilter(const UnicodeString& V) { FFilter = V; }
  int FilterIndex() const { return FFilterIndex; }
  void SetFilterIndex(int V) { FFilterIndex = V; }
  const UnicodeString& InitialDir() const { return FInitialDir; }
  void SetInitialDir(const UnicodeString& V) { FInitialDir = V; }
  const UnicodeString& DefaultExt() const { return FDefaultExt; }
  void SetDefaultExt(const UnicodeString& V) { FDefaultExt = V; }
  const UnicodeString& Title() const { return FTitle; }
  void SetTitle(const UnicodeString& V) { FTitle = V; }
  const UnicodeString& Template() const { return FTemplate; }
  void SetTemplate(const UnicodeString& V) { FTemplate = V; }
  TOpenOptions Options() const { return FOptions; }
  void SetOptions(TOpenOptions V) { FOptions = V; }
  // [gui] Every chosen file (one unless ofAllowMultiSelect).
  TStrings& Files() { return *FFiles; }

  // [gui] Runs the dialog: OnShow (DoShow), the hook, OnClose (DoClose).
  // True when a file was chosen; FileName and Files hold it. Without a
  // hook: false, and nothing changes.
  virtual bool Execute();
  TNotifyEvent OnShow;
  TNotifyEvent OnClose;

 protected:
  virtual void DoShow();
  virtual void DoClose();

 private:
  UnicodeString FFileName, FFilter, FInitialDir, FDefaultExt, FTitle, FTemplate;
  int FFilterIndex = 1;
  TOpenOptions FOptions{ofHideReadOnly, ofEnableSizing};
  TStringList* FFiles;
};

namespace zt::vcl {
// What an open dialog's hook answers: true and the chosen file names (the
// first becomes FileName), or false for a cancelled dialog.
using TOpenDialogHook = std::function<bool(TOpenDialog& Dialog, std::vector<UnicodeString>& Files)>;
// [test] Sets the hook that answers Execute (empty: cancel).
void SetOpenDialogHook(TOpenDialogHook Hook);
}  // namespace zt::vcl
