#pragma once

bool SysTools_Init();
void SysTools_Fini();
