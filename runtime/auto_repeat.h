#pragma once

bool AutoRepeat_Init();
void AutoRepeat_Fini();
