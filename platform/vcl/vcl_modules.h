// Start-up and shut-down of the component library inside a module: its class
// registry and the process-wide Application and Screen objects.
#pragma once

// [loading thread] Registers the library's own classes and their properties.
bool Classes_Init();
// [loading thread] Drops the global modules that loaded forms registered.
void Classes_Fini();
// [loading thread] Creates Application and Screen.
bool Forms_Init();
// [loading thread] Frees them (when the last user lets go).
void Forms_Fini();
