// The registry entries of the component library's own classes, their
// published properties and the colour names.
#include "vcl/buttons.h"
#include "vcl/controls.h"
#include "vcl/dialogs.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/menus.h"
#include "vcl/stdctrls.h"
#include "vcl/touch_manager.h"
#include "vcl/typinfo.h"

namespace {

// Getters of the sub-objects (the classes have const and non-const
// overloads, which a member pointer cannot pick).
TMargins& MarginsOf(TControl& C) { return C.Margins(); }
// The size limits live in an object inside the control, so the entry hands out a reference to that
// object instead of naming a setter.
TSizeConstraints& ConstraintsOf(TControl& C) { return C.Constraints(); }
// Changes made through this reference land in the control's own font object; no TFont is swapped
// for another.
TFont& FontOf(TControl& C) { return C.Font(); }
// Padding starts at TWinControl and has the same type as Margins, so the single TMargins entry
// describes both.
TMargins& PaddingOf(TWinControl& C) { return C.Padding(); }
// Bound at TCustomComboBox, so the TComboBox entry does not need an accessor of its own.
TStrings& ComboItemsOf(TCustomComboBox& C) { return C.Items(); }
// One half of the FileTypes collection entry: it empties the list, so that a new set of items can
// replace the old one instead of being added to it.
void ClearFileTypes(TCustomFileDialog& D) { D.FileTypes().Clear(); }
// The other half: it appends one item and returns it. The item is then filled through the
// DisplayName and FileMask properties of TFileTypeItem.
TFileTypeItem* AddFileType(TCustomFileDialog& D) { return D.FileTypes().Add(); }
// The custom colours are held as strings in a TStrings, which is why they are entered with Strings
// and not with Color.
TStrings& CustomColorsOf(TColorDialog& D) { return D.CustomColors(); }
// The touch settings sit in a sub-object of the control; its four properties are entered under
// TTouchManager, ahead of TControl.
TTouchManager& TouchOf(TControl& C) { return C.Touch(); }
// Takes a TCustomForm, so GlassFrame is entered at that level and TForm has it through its base.
TGlassFrame& GlassFrameOf(TCustomForm& F) { return F.GlassFrame(); }

// Pairs the text of each enumerator with its value, one call for each enum type. The compiler
// checks the identifiers but not the strings: a misspelt string still builds, and the intended
// name is then missing. Each value travels with its name, so a pair does not get its value from
// its place in the list. Properties that hold sets, such as Anchors, are covered by the element
// type; the set types have no call of their own.
void RegisterStandardEnums() {
  // Values of a control's Align. alCustom belongs with the OnAlignInsertBefore and OnAlignPosition
  // events entered at TWinControl, which let a handler decide the order and the place.
  RegisterEnum<TAlign>("TAlign", {{"alNone", alNone},
                                  {"alTop", alTop},
                                  {"alBottom", alBottom},
                                  {"alLeft", alLeft},
                                  {"alRight", alRight},
                                  {"alClient", alClient},
                                  {"alCustom", alCustom}});
  // Anchors is a set of these, so a control can hold akLeft and akRight at once and keep its
  // distance to both sides.
  RegisterEnum<TAnchorKind>("TAnchorKind",
                            {{"akLeft", akLeft}, {"akTop", akTop}, {"akRight", akRight}, {"akBottom", akBottom}});
  // CreateFontOf in canvas.cpp tests the same four members one by one; a font with none of them
  // comes out in normal weight, upright and without lines.
  RegisterEnum<TFontStyle>("TFontStyle", {{"fsBold", fsBold},
                                          {"fsItalic", fsItalic},
                                          {"fsUnderline", fsUnderline},
                                          {"fsStrikeOut", fsStrikeOut}});
  // Values of a form's BorderStyle. The two tool window names are built differently, one written
  // out (bsToolWindow) and one shortened (bsSizeToolWin), so copy them exactly.
  RegisterEnum<TFormBorderStyle>("TFormBorderStyle", {{"bsNone", bsNone},
                                                      {"bsSingle", bsSingle},
                                                      {"bsSizeable", bsSizeable},
                                                      {"bsDialog", bsDialog},
                                                      {"bsToolWindow", bsToolWindow},
                                                      {"bsSizeToolWin", bsSizeToolWin}});
  // Elements of the BorderIcons set. Windows shows the help button only on a window without
  // minimise and maximise buttons, so biHelp has no visible effect next to those.
  RegisterEnum<TBorderIcon>("TBorderIcon", {{"biSystemMenu", biSystemMenu},
                                            {"biMinimize", biMinimize},
                                            {"biMaximize", biMaximize},
                                            {"biHelp", biHelp}});
  // The fs prefix is shared with TFontStyle above. Both enums put their names in the same scope,
  // so a new member of either must not repeat a name of the other.
  RegisterEnum<TFormStyle>("TFormStyle", {{"fsNormal", fsNormal},
                                          {"fsMDIChild", fsMDIChild},
                                          {"fsMDIForm", fsMDIForm},
                                          {"fsStayOnTop", fsStayOnTop}});
  // A single choice for WindowState, unlike the BorderIcons set, which can hold several members.
  RegisterEnum<TWindowState>("TWindowState",
                             {{"wsNormal", wsNormal}, {"wsMinimized", wsMinimized}, {"wsMaximized", wsMaximized}});
  // Two of these name a monitor through a form that is on it (dmMainForm, dmActiveForm); the other
  // two do not depend on a form.
  RegisterEnum<TDefaultMonitor>("TDefaultMonitor", {{"dmDesktop", dmDesktop},
                                                    {"dmPrimary", dmPrimary},
                                                    {"dmMainForm", dmMainForm},
                                                    {"dmActiveForm", dmActiveForm}});
  // These match the gestures Windows reports with WM_GESTURE. InteractiveGestures is a set of
  // them, so each can be switched on by itself.
  RegisterEnum<TInteractiveGesture>("TInteractiveGesture", {{"igZoom", igZoom},
                                                            {"igPan", igPan},
                                                            {"igRotate", igRotate},
                                                            {"igTwoFingerTap", igTwoFingerTap},
                                                            {"igPressAndTap", igPressAndTap}});
  // The first four members refine igPan from the list above; igoParentPassthrough concerns the
  // parent control instead.
  RegisterEnum<TInteractiveGestureOption>("TInteractiveGestureOption",
                                          {{"igoPanSingleFingerHorizontal", igoPanSingleFingerHorizontal},
                                           {"igoPanSingleFingerVertical", igoPanSingleFingerVertical},
                                           {"igoPanInertia", igoPanInertia},
                                           {"igoPanGutter", igoPanGutter},
                                           {"igoParentPassthrough", igoParentPassthrough}});
  // toTouchUIForceOn and toTouchUIForceOff contradict each other, but as members of a set both can
  // be present; the type does not rule that out.
  RegisterEnum<TTabletOption>("TTabletOption", {{"toPressAndHold", toPressAndHold},
                                                {"toPenTapFeedback", toPenTapFeedback},
                                                {"toPenBarrelFeedback", toPenBarrelFeedback},
                                                {"toTouchUIForceOn", toTouchUIForceOn},
                                                {"toTouchUIForceOff", toTouchUIForceOff},
                                                {"toTouchSwitch", toTouchSwitch},
                                                {"toFlicks", toFlicks},
                                                {"toSmoothScrolling", toSmoothScrolling},
                                                {"toFlickFallbackKeys", toFlickFallbackKeys}});
  // poDefaultPosOnly and poDefaultSizeOnly each leave one half of the placement to Windows, and
  // poDefault leaves it both. The Center values differ in what the form is centred on.
  RegisterEnum<TPosition>("TPosition", {{"poDesigned", poDesigned},
                                        {"poDefault", poDefault},
                                        {"poDefaultPosOnly", poDefaultPosOnly},
                                        {"poDefaultSizeOnly", poDefaultSizeOnly},
                                        {"poScreenCenter", poScreenCenter},
                                        {"poDesktopCenter", poDesktopCenter},
                                        {"poMainFormCenter", poMainFormCenter},
                                        {"poOwnerFormCenter", poOwnerFormCenter}});
  // The enum is nested in TMenuItem, so C++ code needs the class name in front while the
  // registered names are bare. The mb prefix is also used by mouse buttons such as mbLeft in
  // buttons.cpp, which are another type.
  RegisterEnum<TMenuItem::TMenuBreak>("TMenuBreak", {{"mbNone", TMenuItem::mbNone},
                                                     {"mbBreak", TMenuItem::mbBreak},
                                                     {"mbBarBreak", TMenuItem::mbBarBreak}});
  // One type for four entries: AutoHotkeys and AutoLineReduction, each at TMenuItem and again at
  // TMenu. maParent hands the decision to the level above.
  RegisterEnum<TMenuItemAutoFlag>("TMenuItemAutoFlag",
                                  {{"maAutomatic", maAutomatic}, {"maManual", maManual}, {"maParent", maParent}});
  // Serves the Alignment of TPopupMenu. Labels and panels have a property of the same name, but
  // theirs takes TAlignment with its ta names.
  RegisterEnum<TPopupAlignment>("TPopupAlignment", {{"paLeft", paLeft}, {"paRight", paRight}, {"paCenter", paCenter}});
  // The mouse button that picks an item in a popup menu. It is a type of its own, apart from the
  // TMouseButton that mouse events carry.
  RegisterEnum<TTrackButton>("TTrackButton", {{"tbRightButton", tbRightButton}, {"tbLeftButton", tbLeftButton}});
  // Horizontal placement of text, for the Alignment of labels and panels.
  RegisterEnum<TAlignment>("TAlignment", {{"taLeftJustify", taLeftJustify},
                                          {"taRightJustify", taRightJustify},
                                          {"taCenter", taCenter}});
  // Vertical placement of text, for the Layout of a label. TSpeedButton also has a Layout, but
  // that one takes TButtonLayout.
  RegisterEnum<TTextLayout>("TTextLayout", {{"tlTop", tlTop}, {"tlCenter", tlCenter}, {"tlBottom", tlBottom}});
  // The cs prefix is shared with control style flags such as csCaptureMouse in buttons.cpp, so the
  // prefix alone does not tell which type a name belongs to.
  RegisterEnum<TComboBoxStyle>("TComboBoxStyle", {{"csDropDown", csDropDown},
                                                  {"csSimple", csSimple},
                                                  {"csDropDownList", csDropDownList},
                                                  {"csOwnerDrawFixed", csOwnerDrawFixed},
                                                  {"csOwnerDrawVariable", csOwnerDrawVariable}});
  // One list serves both panel edges, BevelOuter and BevelInner.
  RegisterEnum<TPanelBevel>(
      "TPanelBevel", {{"bvNone", bvNone}, {"bvLowered", bvLowered}, {"bvRaised", bvRaised}, {"bvSpace", bvSpace}});
  // Covers all four values of the enum in buttons.h; a value added there needs a pair here before
  // it can be written by name.
  RegisterEnum<TButtonLayout>("TButtonLayout", {{"blGlyphLeft", blGlyphLeft},
                                                {"blGlyphRight", blGlyphRight},
                                                {"blGlyphTop", blGlyphTop},
                                                {"blGlyphBottom", blGlyphBottom}});
  // These names follow the FOS_ flags of the Windows item dialog and serve TCustomFileDialog. Mind
  // the spelling: fdoOverWritePrompt has a capital W, while ofOverwritePrompt in TOpenOption has a
  // small one. Many members have a near twin in TOpenOption, but the two enums are separate types
  // and their names cannot stand in for each other.
  RegisterEnum<TFileDialogOption>("TFileDialogOption", {{"fdoOverWritePrompt", fdoOverWritePrompt},
                                                        {"fdoStrictFileTypes", fdoStrictFileTypes},
                                                        {"fdoNoChangeDir", fdoNoChangeDir},
                                                        {"fdoPickFolders", fdoPickFolders},
                                                        {"fdoForceFileSystem", fdoForceFileSystem},
                                                        {"fdoAllNonStorageItems", fdoAllNonStorageItems},
                                                        {"fdoNoValidate", fdoNoValidate},
                                                        {"fdoAllowMultiSelect", fdoAllowMultiSelect},
                                                        {"fdoPathMustExist", fdoPathMustExist},
                                                        {"fdoFileMustExist", fdoFileMustExist},
                                                        {"fdoCreatePrompt", fdoCreatePrompt},
                                                        {"fdoShareAware", fdoShareAware},
                                                        {"fdoNoReadOnlyReturn", fdoNoReadOnlyReturn},
                                                        {"fdoNoTestFileCreate", fdoNoTestFileCreate},
                                                        {"fdoHideMRUPlaces", fdoHideMRUPlaces},
                                                        {"fdoHidePinnedPlaces", fdoHidePinnedPlaces},
                                                        {"fdoNoDereferenceLinks", fdoNoDereferenceLinks},
                                                        {"fdoDontAddToRecent", fdoDontAddToRecent},
                                                        {"fdoForceShowHidden", fdoForceShowHidden},
                                                        {"fdoDefaultNoMiniMode", fdoDefaultNoMiniMode},
                                                        {"fdoForcePreviewPaneOn", fdoForcePreviewPaneOn},
                                                        {"fdoSupportStreamableItems", fdoSupportStreamableItems}});
  // These follow the CC_ flags of the Windows colour dialog. cdFullOpen and cdPreventFullOpen work
  // against each other, though a set can hold both.
  RegisterEnum<TColorDialogOption>("TColorDialogOption", {{"cdFullOpen", cdFullOpen},
                                                          {"cdPreventFullOpen", cdPreventFullOpen},
                                                          {"cdShowHelp", cdShowHelp},
                                                          {"cdSolidColor", cdSolidColor},
                                                          {"cdAnyColor", cdAnyColor}});
  // These follow the OFN_ flags of the older Windows file dialog and serve TOpenDialog.
  // ofExtensionDifferent is a result and not a request: it tells that the chosen file's extension
  // differs from the default one.
  RegisterEnum<TOpenOption>("TOpenOption", {{"ofReadOnly", ofReadOnly},
                                            {"ofOverwritePrompt", ofOverwritePrompt},
                                            {"ofHideReadOnly", ofHideReadOnly},
                                            {"ofNoChangeDir", ofNoChangeDir},
                                            {"ofShowHelp", ofShowHelp},
                                            {"ofNoValidate", ofNoValidate},
                                            {"ofAllowMultiSelect", ofAllowMultiSelect},
                                            {"ofExtensionDifferent", ofExtensionDifferent},
                                            {"ofPathMustExist", ofPathMustExist},
                                            {"ofFileMustExist", ofFileMustExist},
                                            {"ofCreatePrompt", ofCreatePrompt},
                                            {"ofShareAware", ofShareAware},
                                            {"ofNoReadOnlyReturn", ofNoReadOnlyReturn},
                                            {"ofNoTestFileCreate", ofNoTestFileCreate},
                                            {"ofNoNetworkButton", ofNoNetworkButton},
                                            {"ofNoLongNames", ofNoLongNames},
                                            {"ofOldStyleDialog", ofOldStyleDialog},
                                            {"ofNoDereferenceLinks", ofNoDereferenceLinks},
                                            {"ofEnableIncludeNotify", ofEnableIncludeNotify},
                                            {"ofEnableSizing", ofEnableSizing},
                                            {"ofDontAddToRecent", ofDontAddToRecent},
                                            {"ofForceShowHidden", ofForceShowHidden}});
}

}  // namespace

// Enters colour names, enum names and then the classes. A base stands above its descendants, and
// the class of a sub-object stands above the class that holds it, as TFont does before TControl;
// put a new class in by the same rule. The second template argument names the base, so an entry
// lists only what its own level adds. Setters are named by member pointer, so the compiler catches
// a renamed setter, but the property text beside it is checked by nobody.
void RegisterStandardClasses() {
  // Colour names go in ahead of the first Color entry, which is the one in TFont.
  RegisterStandardColors();
  RegisterStandardEnums();
  // The root has no properties; its entry is there for the others to name as their base.
  RegisterClassInfo<TPersistent>("TPersistent");
  // Tag is entered once here, so the component classes below do not repeat it.
  RegisterClassInfo<TComponent, TPersistent>("TComponent").Property<&TComponent::SetTag>("Tag");

  // This entry serves two sub-objects, the Margins of a control and the Padding of a windowed
  // control, which differ only in what they surround.
  RegisterClassInfo<TMargins, TPersistent>("TMargins")
      .Property<&TMargins::SetLeft>("Left")
      .Property<&TMargins::SetTop>("Top")
      .Property<&TMargins::SetRight>("Right")
      .Property<&TMargins::SetBottom>("Bottom");
  // The minimum and maximum are four separate properties, so one bound can be set without touching
  // the others.
  RegisterClassInfo<TSizeConstraints, TPersistent>("TSizeConstraints")
      .Property<&TSizeConstraints::SetMinWidth>("MinWidth")
      .Property<&TSizeConstraints::SetMinHeight>("MinHeight")
      .Property<&TSizeConstraints::SetMaxWidth>("MaxWidth")
      .Property<&TSizeConstraints::SetMaxHeight>("MaxHeight");
  // Height is the value that CreateFontOf in canvas.cpp passes on as lfHeight. Color goes in
  // through the Color entry and not Property, so that it can be given by colour name.
  RegisterClassInfo<TFont, TPersistent>("TFont")
      .Property<&TFont::SetName>("Name")
      .Property<&TFont::SetSize>("Size")
      .Property<&TFont::SetHeight>("Height")
      .Property<&TFont::SetStyle>("Style")
      .Color<&TFont::SetColor>("Color");

  // The first three properties take sets of the gesture, gesture option and tablet option enums
  // registered above. ParentTabletOptions governs whether the tablet options come from the parent.
  RegisterClassInfo<TTouchManager, TPersistent>("TTouchManager")
      .Property<&TTouchManager::SetInteractiveGestures>("InteractiveGestures")
      .Property<&TTouchManager::SetInteractiveGestureOptions>("InteractiveGestureOptions")
      .Property<&TTouchManager::SetTabletOptions>("TabletOptions")
      .Property<&TTouchManager::SetParentTabletOptions>("ParentTabletOptions");
  // Left, Top, Right and Bottom here belong to the frame object. Inside GlassFrame they do not
  // clash with the form's own Left and Top, because they are set on TGlassFrame and not on the
  // form.
  RegisterClassInfo<TGlassFrame, TPersistent>("TGlassFrame")
      .Property<&TGlassFrame::SetEnabled>("Enabled")
      .Property<&TGlassFrame::SetLeft>("Left")
      .Property<&TGlassFrame::SetTop>("Top")
      .Property<&TGlassFrame::SetRight>("Right")
      .Property<&TGlassFrame::SetBottom>("Bottom")
      .Property<&TGlassFrame::SetSheetOfGlass>("SheetOfGlass");

  // Four kinds of entry meet here. Property with a Set method goes through that setter and its
  // side effects; Property with an On name points at the event itself; Object hands out a
  // sub-object whose own class entry lists what can be set in it; Color accepts colour names.
  // PopupMenu differs from the plain values in that it refers to another component. Entries at
  // this level also serve windowless controls such as TSpeedButton, so anything that needs a
  // window belongs in TWinControl.
  RegisterClassInfo<TControl, TComponent>("TControl")
      .Property<&TControl::SetLeft>("Left")
      .Property<&TControl::SetTop>("Top")
      .Property<&TControl::SetWidth>("Width")
      .Property<&TControl::SetHeight>("Height")
      .Property<&TControl::SetEnabled>("Enabled")
      .Property<&TControl::SetVisible>("Visible")
      .Property<&TControl::SetAlign>("Align")
      .Property<&TControl::SetAnchors>("Anchors")
      .Property<&TControl::SetAlignWithMargins>("AlignWithMargins")
      .Object<&MarginsOf>("Margins")
      .Object<&ConstraintsOf>("Constraints")
      .Color<&TControl::SetColor>("Color")
      .Property<&TControl::SetParentColor>("ParentColor")
      .Object<&FontOf>("Font")
      .Property<&TControl::SetParentFont>("ParentFont")
      .Property<&TControl::SetCaption>("Caption")
      .Property<&TControl::SetText>("Text")
      .Property<&TControl::SetHint>("Hint")
      .Property<&TControl::SetShowHint>("ShowHint")
      .Property<&TControl::SetParentShowHint>("ParentShowHint")
      .Property<&TControl::SetCursor>("Cursor")
      .Property<&TControl::SetPopupMenu>("PopupMenu")
      .Property<&TControl::OnClick>("OnClick")
      .Property<&TControl::OnDblClick>("OnDblClick")
      .Property<&TControl::OnMouseDown>("OnMouseDown")
      .Property<&TControl::OnMouseMove>("OnMouseMove")
      .Property<&TControl::OnMouseUp>("OnMouseUp")
      .Property<&TControl::OnMouseEnter>("OnMouseEnter")
      .Property<&TControl::OnMouseLeave>("OnMouseLeave")
      .Property<&TControl::OnResize>("OnResize")
      .Property<&TControl::OnContextPopup>("OnContextPopup")
      .Property<&TControl::OnMouseWheel>("OnMouseWheel")
      .Object<&TouchOf>("Touch")
      .Property<&TControl::OnGesture>("OnGesture")
      .Property<&TControl::OnCanResize>("OnCanResize")
      .Property<&TControl::OnConstrainedResize>("OnConstrainedResize")
      .Property<&TControl::OnTouch>("OnTouch");
  // What needs a window of its own or child controls starts here: padding, tab order, keyboard and
  // focus events. A TLabel or TSpeedButton, which descend from TControl directly, have none of
  // these.
  RegisterClassInfo<TWinControl, TControl>("TWinControl")
      .Object<&PaddingOf>("Padding")
      .Property<&TWinControl::SetAutoSize>("AutoSize")
      .Property<&TWinControl::SetTabStop>("TabStop")
      .Property<&TWinControl::SetTabOrder>("TabOrder")
      .Property<&TWinControl::OnAlignInsertBefore>("OnAlignInsertBefore")
      .Property<&TWinControl::OnAlignPosition>("OnAlignPosition")
      .Property<&TWinControl::OnKeyDown>("OnKeyDown")
      .Property<&TWinControl::OnKeyUp>("OnKeyUp")
      .Property<&TWinControl::OnKeyPress>("OnKeyPress")
      .Property<&TWinControl::OnEnter>("OnEnter")
      .Property<&TWinControl::OnExit>("OnExit");
  // Caption is entered again at this level and goes through TCustomForm::SetCaption, although
  // TControl has an entry of that name. ClientWidth and ClientHeight give the size inside the
  // border, while the Width and Height from TControl give the outer size, so setting one pair
  // affects the other. ActiveControl refers to another component, one that lies on the form.
  RegisterClassInfo<TCustomForm, TWinControl>("TCustomForm")
      .Property<&TCustomForm::SetCaption>("Caption")
      .Property<&TCustomForm::SetBorderStyle>("BorderStyle")
      .Property<&TCustomForm::SetBorderIcons>("BorderIcons")
      .Property<&TCustomForm::SetFormStyle>("FormStyle")
      .Property<&TCustomForm::SetWindowState>("WindowState")
      .Property<&TCustomForm::SetPosition>("Position")
      .Property<&TCustomForm::SetKeyPreview>("KeyPreview")
      .Property<&TCustomForm::SetClientWidth>("ClientWidth")
      .Property<&TCustomForm::SetClientHeight>("ClientHeight")
      .Property<&TCustomForm::SetActiveControl>("ActiveControl")
      .Property<&TCustomForm::SetDefaultMonitor>("DefaultMonitor")
      .Property<&TCustomForm::SetScaled>("Scaled")
      .Property<&TCustomForm::SetPixelsPerInch>("PixelsPerInch")
      .Property<&TCustomForm::SetOldCreateOrder>("OldCreateOrder")
      .Object<&GlassFrameOf>("GlassFrame")
      .Property<&TCustomForm::SetAlphaBlend>("AlphaBlend")
      .Property<&TCustomForm::SetAlphaBlendValue>("AlphaBlendValue")
      .Property<&TCustomForm::SetScreenSnap>("ScreenSnap")
      .Property<&TCustomForm::SetSnapBuffer>("SnapBuffer")
      .Property<&TCustomForm::OnCreate>("OnCreate")
      .Property<&TCustomForm::OnDestroy>("OnDestroy")
      .Property<&TCustomForm::OnShow>("OnShow")
      .Property<&TCustomForm::OnHide>("OnHide")
      .Property<&TCustomForm::OnClose>("OnClose")
      .Property<&TCustomForm::OnCloseQuery>("OnCloseQuery")
      .Property<&TCustomForm::OnActivate>("OnActivate")
      .Property<&TCustomForm::OnDeactivate>("OnDeactivate");
  // Adds no property; the entry gives the class its own name, and its properties are those of
  // TCustomForm and the bases above it.
  RegisterClassInfo<TForm, TCustomForm>("TForm");
  // A data module is a TComponent and not a control, so Width and Height are not those of
  // TControl. They go to DesignWidth and DesignHeight; the registered text and the member name
  // differ here on purpose of the entry, and both must be kept as a pair.
  RegisterClassInfo<TDataModule, TComponent>("TDataModule")
      .Property<&TDataModule::DesignWidth>("Width")
      .Property<&TDataModule::DesignHeight>("Height")
      .Property<&TDataModule::OldCreateOrder>("OldCreateOrder")
      .Property<&TDataModule::OnCreate>("OnCreate")
      .Property<&TDataModule::OnDestroy>("OnDestroy");

  // Menu items are components and not controls, so Caption, Enabled, Visible, Hint and OnClick
  // have to be entered again with the item's own members; nothing comes from TControl. Break takes
  // the nested TMenuBreak enum.
  RegisterClassInfo<TMenuItem, TComponent>("TMenuItem")
      .Property<&TMenuItem::SetCaption>("Caption")
      .Property<&TMenuItem::SetChecked>("Checked")
      .Property<&TMenuItem::SetEnabled>("Enabled")
      .Property<&TMenuItem::SetVisible>("Visible")
      .Property<&TMenuItem::SetRadioItem>("RadioItem")
      .Property<&TMenuItem::SetAutoCheck>("AutoCheck")
      .Property<&TMenuItem::SetGroupIndex>("GroupIndex")
      .Property<&TMenuItem::SetDefault>("Default")
      .Property<&TMenuItem::SetShortCut>("ShortCut")
      .Property<&TMenuItem::SetHint>("Hint")
      .Property<&TMenuItem::SetImageIndex>("ImageIndex")
      .Property<&TMenuItem::SetBreak>("Break")
      .Property<&TMenuItem::SetHelpContext>("HelpContext")
      .Property<&TMenuItem::SetAutoHotkeys>("AutoHotkeys")
      .Property<&TMenuItem::SetAutoLineReduction>("AutoLineReduction")
      .Property<&TMenuItem::OnClick>("OnClick")
      .Property<&TMenuItem::OnDrawItem>("OnDrawItem")
      .Property<&TMenuItem::OnAdvancedDrawItem>("OnAdvancedDrawItem")
      .Property<&TMenuItem::OnMeasureItem>("OnMeasureItem");
  // The two automatic settings are entered here with the menu's own setters, as TMenu and
  // TMenuItem have only TComponent as a common base.
  RegisterClassInfo<TMenu, TComponent>("TMenu")
      .Property<&TMenu::SetAutoHotkeys>("AutoHotkeys")
      .Property<&TMenu::SetAutoLineReduction>("AutoLineReduction");
  // The automatic settings come from TMenu. Alignment takes TPopupAlignment and TrackButton takes
  // TTrackButton, both registered above.
  RegisterClassInfo<TPopupMenu, TMenu>("TPopupMenu")
      .Property<&TPopupMenu::SetHelpContext>("HelpContext")
      .Property<&TPopupMenu::SetAutoPopup>("AutoPopup")
      .Property<&TPopupMenu::SetAlignment>("Alignment")
      .Property<&TPopupMenu::SetTrackButton>("TrackButton")
      .Property<&TPopupMenu::OnPopup>("OnPopup");
  // Base of TOpenDialog and TColorDialog, which get OnShow and OnClose from here.
  // TCustomFileDialog does not descend from it.
  RegisterClassInfo<TCommonDialog, TComponent>("TCommonDialog")
      .Property<&TCommonDialog::OnShow>("OnShow")
      .Property<&TCommonDialog::OnClose>("OnClose");
  // FilterIndex counts the entries of Filter from 1, as the Windows dialog does. Options takes the
  // of names of TOpenOption.
  RegisterClassInfo<TOpenDialog, TCommonDialog>("TOpenDialog")
      .Property<&TOpenDialog::SetFileName>("FileName")
      .Property<&TOpenDialog::SetFilter>("Filter")
      .Property<&TOpenDialog::SetFilterIndex>("FilterIndex")
      .Property<&TOpenDialog::SetInitialDir>("InitialDir")
      .Property<&TOpenDialog::SetDefaultExt>("DefaultExt")
      .Property<&TOpenDialog::SetTitle>("Title")
      .Property<&TOpenDialog::SetTemplate>("Template")
      .Property<&TOpenDialog::SetOptions>("Options")
      .Property<&TOpenDialog::OnFolderChange>("OnFolderChange")
      .Property<&TOpenDialog::OnSelectionChange>("OnSelectionChange")
      .Property<&TOpenDialog::OnTypeChange>("OnTypeChange")
      .Property<&TOpenDialog::OnCanClose>("OnCanClose");
  // An item of the FileTypes list, returned by AddFileType. It descends from TPersistent and not
  // from TComponent, so it has no Tag.
  RegisterClassInfo<TFileTypeItem, TPersistent>("TFileTypeItem")
      .Property<&TFileTypeItem::SetDisplayName>("DisplayName")
      .Property<&TFileTypeItem::SetFileMask>("FileMask");
  // Descends straight from TComponent, so it has no OnShow or OnClose. Its names differ from those
  // of TOpenDialog for similar things: DefaultFolder against InitialDir, DefaultExtension against
  // DefaultExt, FileTypeIndex against FilterIndex. Collection takes two functions instead of a
  // setter, one to empty the list and one to add an item. Options takes the fdo names.
  RegisterClassInfo<TCustomFileDialog, TComponent>("TCustomFileDialog")
      .Collection<&ClearFileTypes, &AddFileType>("FileTypes")
      .Property<&TCustomFileDialog::SetFileTypeIndex>("FileTypeIndex")
      .Property<&TCustomFileDialog::SetTitle>("Title")
      .Property<&TCustomFileDialog::SetDefaultFolder>("DefaultFolder")
      .Property<&TCustomFileDialog::SetFileName>("FileName")
      .Property<&TCustomFileDialog::SetDefaultExtension>("DefaultExtension")
      .Property<&TCustomFileDialog::SetOkButtonLabel>("OkButtonLabel")
      .Property<&TCustomFileDialog::SetOptions>("Options")
      .Property<&TCustomFileDialog::OnExecute>("OnExecute")
      .Property<&TCustomFileDialog::OnFileOkClick>("OnFileOkClick")
      .Property<&TCustomFileDialog::OnFolderChange>("OnFolderChange")
      .Property<&TCustomFileDialog::OnFolderChanging>("OnFolderChanging")
      .Property<&TCustomFileDialog::OnSelectionChange>("OnSelectionChange")
      .Property<&TCustomFileDialog::OnTypeChange>("OnTypeChange");
  // Only the name is new; the whole set of properties is that of TCustomFileDialog.
  RegisterClassInfo<TFileOpenDialog, TCustomFileDialog>("TFileOpenDialog");
  // Color is one colour and can be given by name, while CustomColors is a list of strings reached
  // through CustomColorsOf. Options takes the cd names, the third meaning of that property name
  // after the two file dialogs.
  RegisterClassInfo<TColorDialog, TCommonDialog>("TColorDialog")
      .Color<&TColorDialog::SetColor>("Color")
      .Strings<&CustomColorsOf>("CustomColors")
      .Property<&TColorDialog::SetOptions>("Options");

  // Alignment places the text across and Layout places it down the label. FocusControl refers to
  // another component, the one that the label's accelerator key moves the focus to; ShowAccelChar
  // decides whether an ampersand in the caption marks such a key.
  RegisterClassInfo<TCustomLabel, TControl>("TCustomLabel")
      .Property<&TCustomLabel::SetAutoSize>("AutoSize")
      .Property<&TCustomLabel::SetAlignment>("Alignment")
      .Property<&TCustomLabel::SetLayout>("Layout")
      .Property<&TCustomLabel::SetTransparent>("Transparent")
      .Property<&TCustomLabel::SetWordWrap>("WordWrap")
      .Property<&TCustomLabel::SetShowAccelChar>("ShowAccelChar")
      .Property<&TCustomLabel::SetFocusControl>("FocusControl");
  // A second name on top of TCustomLabel, with no properties of its own.
  RegisterClassInfo<TLabel, TCustomLabel>("TLabel");
  // Items is entered with Strings, so its lines are changed in place through ComboItemsOf.
  // ItemIndex counts into those lines, which therefore have to be there before an index can select
  // one. Style takes the cs names of TComboBoxStyle.
  RegisterClassInfo<TCustomComboBox, TWinControl>("TCustomComboBox")
      .Property<&TCustomComboBox::SetStyle>("Style")
      .Strings<&ComboItemsOf>("Items")
      .Property<&TCustomComboBox::SetItemIndex>("ItemIndex")
      .Property<&TCustomComboBox::SetItemHeight>("ItemHeight")
      .Property<&TCustomComboBox::SetDropDownCount>("DropDownCount")
      .Property<&TCustomComboBox::OnChange>("OnChange")
      .Property<&TCustomComboBox::OnSelect>("OnSelect")
      .Property<&TCustomComboBox::OnDropDown>("OnDropDown")
      .Property<&TCustomComboBox::OnCloseUp>("OnCloseUp")
      .Property<&TCustomComboBox::OnDrawItem>("OnDrawItem");
  // Everything a TComboBox can be given comes from TCustomComboBox and its bases.
  RegisterClassInfo<TComboBox, TCustomComboBox>("TComboBox");
  // BevelOuter and BevelInner share the TPanelBevel names and BevelWidth applies to both. The
  // caption text itself is TControl's Caption; ShowCaption only decides whether it is drawn.
  RegisterClassInfo<TCustomPanel, TWinControl>("TCustomPanel")
      .Property<&TCustomPanel::SetBevelOuter>("BevelOuter")
      .Property<&TCustomPanel::SetBevelInner>("BevelInner")
      .Property<&TCustomPanel::SetBevelWidth>("BevelWidth")
      .Property<&TCustomPanel::SetBorderStyle>("BorderStyle")
      .Property<&TCustomPanel::SetShowCaption>("ShowCaption")
      .Property<&TCustomPanel::SetAlignment>("Alignment")
      .Property<&TCustomPanel::SetParentBackground>("ParentBackground");
  // Like TForm and TLabel, an entry that lends the class its name and takes its properties from
  // the base.
  RegisterClassInfo<TPanel, TCustomPanel>("TPanel");
  // Order matters when these are applied: SetDown turns true into false while the group index is
  // 0, so GroupIndex has to be set before Down. With AllowAllUp false, SetDown also refuses to put
  // a down button up again. NumGlyphs outside 1..4 is ignored and leaves the old count. Layout
  // takes the bl names of TButtonLayout, not the tl names used for a label.
  RegisterClassInfo<TSpeedButton, TControl>("TSpeedButton")
      .Property<&TSpeedButton::SetNumGlyphs>("NumGlyphs")
      .Property<&TSpeedButton::SetFlat>("Flat")
      .Property<&TSpeedButton::SetDown>("Down")
      .Property<&TSpeedButton::SetGroupIndex>("GroupIndex")
      .Property<&TSpeedButton::SetAllowAllUp>("AllowAllUp")
      .Property<&TSpeedButton::SetLayout>("Layout")
      .Property<&TSpeedButton::SetSpacing>("Spacing")
      .Property<&TSpeedButton::SetMargin>("Margin");
}
