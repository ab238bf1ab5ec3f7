// The string tree's entries in the property registry, so that form
// definitions create and set it by name.
#include "vcl/typinfo.h"
#include "vtree/virtual_tree.h"

namespace {

// Tells the property registry which names a form definition may use for the tree, its header,
// columns and options, and what each name leads to. Enumerators are listed as pairs of text and
// value, and classes as chains of property names bound to setters, nested objects or event
// members. The small functions at the top return references to objects their owner already holds,
// so Header, Font, Columns and the option objects are reached in place and not replaced.
// RegisterVirtualTreeClasses makes all the entries in one pass.
TVTHeader& HeaderOf(TVirtualStringTree& T) { return T.Header(); }
TStringTreeOptions& OptionsOf(TVirtualStringTree& T) { return T.TreeOptions(); }
TScrollBarOptions& ScrollBarOptionsOf(TVirtualStringTree& T) { return T.ScrollBarOptions(); }
TVirtualTreeColumns& ColumnsOf(TVTHeader& H) { return H.Columns(); }
TFont& HeaderFontOf(TVTHeader& H) { return H.Font(); }

}  // namespace

// The standard classes are registered first, since the classes below name TPersistent and
// TWinControl as their bases.
void RegisterVirtualTreeClasses() {
  RegisterStandardClasses();
  // The texts are written out by hand, not derived from the enumerators, so a new or renamed
  // enumerator needs its pair changed here as well.
  RegisterEnum<TVTAutoOption>("TVTAutoOption", {{"toAutoDropExpand", toAutoDropExpand},
                                                {"toAutoTristateTracking", toAutoTristateTracking}});
  RegisterEnum<TVTMiscOption>("TVTMiscOption", {{"toAcceptOLEDrop", toAcceptOLEDrop}, {"toInitOnSave", toInitOnSave}});
  RegisterEnum<TVTPaintOption>("TVTPaintOption", {{"toHideFocusRect", toHideFocusRect},
                                                  {"toHotTrack", toHotTrack},
                                                  {"toShowButtons", toShowButtons},
                                                  {"toShowRoot", toShowRoot},
                                                  {"toShowVertGridLines", toShowVertGridLines}});
  RegisterEnum<TVTSelectionOption>("TVTSelectionOption", {{"toFullRowSelect", toFullRowSelect}});
  // The registered texts carry no scope: the name is ssBoth, though the value is written
  // TScrollStyle::ssBoth.
  RegisterEnum<TScrollStyle>("TScrollStyle", {{"ssNone", TScrollStyle::ssNone},
                                              {"ssHorizontal", TScrollStyle::ssHorizontal},
                                              {"ssVertical", TScrollStyle::ssVertical},
                                              {"ssBoth", TScrollStyle::ssBoth}});
  RegisterEnum<THintAnimationType>("THintAnimationType", {{"hatNone", hatNone},
                                                          {"hatFade", hatFade},
                                                          {"hatSlide", hatSlide},
                                                          {"hatSystemDefault", hatSystemDefault}});
  RegisterEnum<THeaderOption>("THeaderOption",
                              {{"hoDrag", hoDrag}, {"hoShowHint", hoShowHint}, {"hoVisible", hoVisible}});
  RegisterEnum<THeaderStyle>("THeaderStyle", {{"hsThickButtons", hsThickButtons},
                                              {"hsFlatButtons", hsFlatButtons},
                                              {"hsPlates", hsPlates}});
  RegisterEnum<TVTHeaderColumnLayout>("TVTHeaderColumnLayout", {{"blGlyphLeft", blGlyphLeft},
                                                                {"blGlyphRight", blGlyphRight},
                                                                {"blGlyphTop", blGlyphTop},
                                                                {"blGlyphBottom", blGlyphBottom}});

  // Properties are bound to the setters rather than to fields, so a value set by name passes the
  // same checks as one set from code.
  RegisterClassInfo<TStringTreeOptions, TPersistent>("TStringTreeOptions")
      .Property<&TStringTreeOptions::SetAutoOptions>("AutoOptions")
      .Property<&TStringTreeOptions::SetMiscOptions>("MiscOptions")
      .Property<&TStringTreeOptions::SetPaintOptions>("PaintOptions")
      .Property<&TStringTreeOptions::SetSelectionOptions>("SelectionOptions");
  RegisterClassInfo<TScrollBarOptions, TPersistent>("TScrollBarOptions")
      .Property<&TScrollBarOptions::SetScrollBars>("ScrollBars");
  RegisterClassInfo<TVirtualTreeColumn, TPersistent>("TVirtualTreeColumn")
      .Property<&TVirtualTreeColumn::SetText>("Text")
      .Property<&TVirtualTreeColumn::SetWidth>("Width")
      .Property<&TVirtualTreeColumn::SetPosition>("Position")
      .Property<&TVirtualTreeColumn::SetLayout>("Layout")
      .Property<&TVirtualTreeColumn::SetSpacing>("Spacing")
      .Property<&TVirtualTreeColumn::SetHint>("Hint");
  // Columns is a collection and Font a nested object, both reached through the functions above;
  // the other entries are plain values with setters.
  RegisterClassInfo<TVTHeader, TPersistent>("TVTHeader")
      .Collection<&ColumnsOf>("Columns")
      .Property<&TVTHeader::SetDefaultHeight>("DefaultHeight")
      .Object<&HeaderFontOf>("Font")
      .Property<&TVTHeader::SetHeight>("Height")
      .Property<&TVTHeader::SetMainColumn>("MainColumn")
      .Property<&TVTHeader::SetOptions>("Options")
      .Property<&TVTHeader::SetStyle>("Style");
  // The setters' limits hold here too: a DefaultNodeHeight of 0 becomes 1, and a negative
  // BottomSpace becomes 0. Setting a different NodeDataSize empties a tree that already has nodes.
  // The three events at the end are bound to the handler members themselves, the same ones
  // BeforeDestruction clears.
  RegisterClassInfo<TVirtualStringTree, TWinControl>("TVirtualStringTree")
      .Property<&TVirtualStringTree::SetBorderStyle>("BorderStyle")
      .Property<&TVirtualStringTree::SetBottomSpace>("BottomSpace")
      .Property<&TVirtualStringTree::SetDefaultNodeHeight>("DefaultNodeHeight")
      .Object<&HeaderOf>("Header")
      .Property<&TVirtualStringTree::SetHintAnimation>("HintAnimation")
      .Property<&TVirtualStringTree::SetIndent>("Indent")
      .Property<&TVirtualStringTree::SetMargin>("Margin")
      .Property<&TVirtualStringTree::SetNodeDataSize>("NodeDataSize")
      .Object<&ScrollBarOptionsOf>("ScrollBarOptions")
      .Property<&TVirtualStringTree::SetTextMargin>("TextMargin")
      .Object<&OptionsOf>("TreeOptions")
      .Property<&TVirtualStringTree::OnGetText>("OnGetText")
      .Property<&TVirtualStringTree::OnPaintText>("OnPaintText")
      .Property<&TVirtualStringTree::OnScroll>("OnScroll");
}
