// Labels and combo boxes of the component library.
//
// TLabel is windowless: it fills its rectangle with its colour unless
// Transparent (the display draws no text), and its caption's "&"
// accelerator, as a dialog character, focuses FocusControl.
//
// TComboBox takes over a window of the system's "ComboBox" class: its Items
// are kept by the control (and survive the window), the window shows them;
// a user's choice (CBN_SELCHANGE, coming back as CN_COMMAND) sets ItemIndex
// and Text, then runs Click (OnClick) and Select (OnSelect, else Change:
// OnChange). Owner-drawn styles draw each item through DrawItem (OnDrawItem)
// when the window paints it, on Canvas (bound to the item's DC meanwhile).
//
// Every member runs on the GUI thread ([gui]).
#pragma once

#include "vcl/canvas.h"
#include "vcl/controls.h"
#include "vcl/string_list.h"

enum TTextLayout : std::uint8_t { tlTop, tlCenter, tlBottom };

class TCustomLabel : public TControl {
 public:
  VCL_CREATE(TCustomLabel)
  explicit TCustomLabel(TComponent* AOwner);

  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value) { FAutoSize = Value; }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TTextLayout Layout() const { return FLayout; }
  void SetLayout(TTextLayout Value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  bool ShowAccelChar() const { return FShowAccelChar; }
  void SetShowAccelChar(bool Value) { FShowAccelChar = Value; }
  // [gui] The control its accelerator focuses (forgotten when it is freed).
  TWinControl* FocusControl() const { return FFocusControl; }
  void SetFocusControl(TWinControl* Value);

  void Dispatch(TMessage& Message) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  bool FAutoSize = true;
  TAlignment FAlignment = taLeftJustify;
  TTextLayout FLayout = tlTop;
  bool FTransparent = false;
  bool FWordWrap = false;
  bool FShowAccelChar = true;
  TWinControl* FFocusControl = nullptr;
};

class TLabel : public TCustomLabel {
 public:
  VCL_CREATE(TLabel)
  explicit TLabel(TComponent* AOwner) : TCustomLabel(AOwner) {}
};

enum TComboBoxStyle : std::uint8_t { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

using TDrawItemEvent = TEvent<void(TWinControl* Control, int Index, RECT Rect, TOwnerDrawState State)>;

class TCustomComboBox : public TWinControl {
 public:
  VCL_CREATE(TCustomComboBox)
  explicit TCustomComboBox(TComponent* AOwner);
  ~TCustomComboBox() override;

  // [gui] The items; changing them updates the window.
  TStrings& Items() { return *FItems; }
  // [gui] The current item, -1 for none; setting it selects (without the
  // user's events) and takes its text, an index outside the items is -1.
  int ItemIndex() const;
  void SetItemIndex(int Value);
  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle Value);
  int ItemHeight() const { return FItemHeight; }
  void SetItemHeight(int Value);
  int DropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(int Value) { FDropDownCount = Value; }
  // [gui] Whether the list is dropped down.
  bool DroppedDown() const;
  // [gui] The canvas the item being drawn goes on (without a DC outside
  // DrawItem).
  TCanvas& Canvas() { return *FItemCanvas; }

  TNotifyEvent OnChange;
  TNotifyEvent OnSelect;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;
  TDrawItemEvent OnDrawItem;

  void Dispatch(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  // [gui] An owner-drawn item: OnDrawItem, else the rectangle filled with
  // Color on Canvas.
  virtual void DrawItem(int Index, RECT Rect, TOwnerDrawState State);
  virtual void Change();
  virtual void Select();

 private:
  void ItemsChanged(TObject* Sender);
  void FillWindow();
  TStringList* FItems;
  int FItemIndex = -1;
  TComboBoxStyle FStyle = csDropDown;
  int FItemHeight = 16;
  int FDropDownCount = 8;
  TCanvas* FItemCanvas;
  bool FFilling = false;
};

class TComboBox : public TCustomComboBox {
 public:
  VCL_CREATE(TComboBox)
  explicit TComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {}
};

// [any] The owner-draw state of a DRAWITEMSTRUCT's ODS_* flags.
TOwnerDrawState OwnerDrawStateOf(UINT ItemState);
// [gui] Fills a rectangle of a DC with a control colour.
void FillRectColor(HDC DC, const RECT& Rect, TColor Color);
