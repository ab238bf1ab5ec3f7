#pragma once

bool QuickTimers_Init();
void QuickTimers_Fini();
