/*
 * Wraps each set-up and tear-down step as a plain function; both initialisers always report
 * success.
 */
#include "vcl/vcl_modules.h"

#include "vcl/form_loader.h"
#include "vcl/forms.h"
#include "vcl/typinfo.h"

bool Classes_Init() {
  SetMainThread();
  RegisterStandardClasses();
  return true;
}

void Classes_Fini() { DoneGlobalModules(); }

bool Forms_Init() {
  InitForms();
  return true;
}

void Forms_Fini() { DoneForms(); }
