// What tests see of the platform beyond its public calls: debugger output, the
// steps that modules ran at load and unload, and faults to inject.
#pragma once

#include <string>
#include <vector>

namespace zt::testing {

// Debugger output (OutputDebugStringW), as UTF-8, oldest first.
std::vector<std::string> DebugOutput();
void ClearDebugOutput();

// The module-step log: every module table in the process records the steps it
// runs here ("+Name" for an initialization, "-Name" for a finalization).
void RecordModuleStep(const char* Step, bool Init);
std::vector<std::string> ModuleStepLog();
void ClearModuleStepLog();
// Makes the initialization step of that name fail (empty: none), so a test can
// see a load fail.
void FailModuleStep(const std::string& Step);
bool ShouldFailModuleStep(const char* Step);

}  // namespace zt::testing
