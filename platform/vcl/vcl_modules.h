// Start-up and shut-down of the component library inside a module: its class
// registry and the process-wide Application and Screen objects.
#pragma once

// [gui] Registers the library's own classes and their properties.
bool Classes_Init();
// [gui] Drops the global modules that loaded forms registered.
void Classes_Fini();
// [gui] Creates Application and Screen.
bool Forms_Init();
// [gui] Frees them (when the last user lets go).
void Forms_Fini();
