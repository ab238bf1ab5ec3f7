// The clipboard as the component library has it: text in and out, and the
// formats it holds, over the platform's clipboard calls. One process-wide
// object (Clipboard()). Every member runs on the GUI thread ([gui]).
#pragma once

#include "vcl/classes.h"
#include "win/types.h"

class TClipboard : public TPersistent {
 public:
  TClipboard() = default;
  // [gui] The text it holds (CF_UNICODETEXT); empty when none, or when
  // another window has the clipboard open.
  UnicodeString AsText() const;
  // [gui] Replaces everything it holds by the text; false when the
  // clipboard cannot be opened.
  bool SetAsText(const UnicodeString& Value);
  bool HasFormat(UINT Format) const;
  // [gui] Empties it.
  void Clear();
  // [gui] Keeps the clipboard open over several calls (nested: the last
  // Close closes it).
  bool Open();
  void Close();

 private:
  int FOpenCount = 0;
};

// [gui] The process's clipboard object.
TClipboard* Clipboard();
