// The form loader: builds a form or data module from its form definition
// through the property registry (vcl/typinfo.h). The text format is
// described in forms/README.md; the definitions of the plug-in are embedded
// into the binary at build time (cmake/forms.cmake) and found by name.
//
// A load is all or nothing. The whole definition, with every definition it
// inherits from, is read and checked against the registry first; each error
// is reported with the definition's name, line and column, and when there is
// one nothing is built. Then the components are created (owned by the root,
// placed in their enclosing component through SetParentComponent) and their
// properties set in file order, all of them marked csLoading. References are
// resolved as soon as the component named exists, the others at the end of
// the definition that makes them (so a reference may name a component that
// comes later in the same definition). Should anything still fail while
// building (a sub-object missing, a setter throwing), every component the
// load created is freed again and the fields pointing to them cleared.
//
// Loaded order: after a successful load, Loaded is called on the root first
// and then on every component the load read, in the order it was first
// read (base definitions first, each in file order). The root comes first so
// that a component's Loaded sees a root that is no longer loading.
//
// A root that loaded is registered as a global module: other definitions can
// then reference its components as "Module.Component" by its Name. It leaves
// that list by itself when it is freed.
//
// Threads: everything here runs on the GUI thread ([gui]); the definition
// tables register on the loading thread.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/classes.h"

// One embedded definition: its name (the file name without extension) and
// its UTF-8 text.
struct TFormDefinition {
  const char* Name;
  const char* Text;
  std::size_t Size;
};

// The definitions of one module, as cmake/forms.cmake generates them.
struct TFormDefinitionTable {
  const TFormDefinition* Items;
  std::size_t Count;
};

// [gui] Makes a table's definitions findable by name, or no
// longer. Tables registered later are searched first.
void RegisterFormDefinitions(const TFormDefinitionTable& Table);
void UnregisterFormDefinitions(const TFormDefinitionTable& Table);
// [any] The definition named Name (case ignored); null when none.
const TFormDefinition* FindFormDefinition(std::string_view Name);

// One error: where it is and what is wrong.
struct TFormDiagnostic {
  std::string Definition;
  int Line = 0;    // 1-based; 0 when the error has no place in a text
  int Column = 0;  // 1-based, in characters
  std::string Message;

  // [any] "Definition:Line:Column: Message".
  std::string ToString() const;
};

// The outcome of a load: no errors, or every error found.
struct TFormLoadResult {
  std::vector<TFormDiagnostic> Errors;

  bool Ok() const { return Errors.empty(); }
  explicit operator bool() const { return Ok(); }
  // [any] Every error on its own line.
  std::string Message() const;
};

// [gui] Loads the definition named Name (FindFormDefinition) into Root, an
// existing object of the definition's root class or a class derived from
// it. On failure nothing is created and Root keeps its components.
TFormLoadResult LoadFormDefinition(TComponent* Root, std::string_view Name);
// [gui] The same from a text; Name names it in errors. Definitions it
// inherits from are found by FindFormDefinition.
TFormLoadResult LoadFormDefinitionText(TComponent* Root, std::string_view Name, std::string_view Text);
// [gui] Reads and checks the definition named Name against the registry
// without building anything (references to other modules are not checked).
TFormLoadResult CheckFormDefinition(std::string_view Name);

// The exception ReadFormDefinition throws; what() is Result.Message().
class EFormError : public std::runtime_error {
 public:
  explicit EFormError(TFormLoadResult AResult);
  TFormLoadResult Result;
};

// [gui] LoadFormDefinition that throws EFormError when the load fails.
void ReadFormDefinition(TComponent* Root, std::string_view Name);

// [gui] The global modules that "Module.Component" references search, by
// Name (case ignored; the first registered wins). A loaded root registers
// itself; a module freed leaves the list by itself.
void RegisterGlobalModule(TComponent* Module);
void UnregisterGlobalModule(TComponent* Module);
TComponent* FindGlobalModule(std::string_view Name);
// [gui] Empties the list (module finalization).
void DoneGlobalModules();
