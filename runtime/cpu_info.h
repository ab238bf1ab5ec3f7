#pragma once

bool FastcodeCPUID_Init();
void FastcodeCPUID_Fini();
