#include "CommandTexts.h"
#include "DiagnosticTests.h"
#include "Is64BitWindows.h"
#include "RunCommand.h"

namespace {

bool Succeeds(const FixedCommand& command) {
    return RunCommand(command.parameters, command.waitForInputIdle) == 0;
}

}  // namespace

bool DxdiagTest::Run(std::string) { return Succeeds(kDxdiagCommand); }
bool TasklistTest::Run(std::string) { return Succeeds(kTasklistCommand); }
bool SysinfoTest::Run(std::string) { return Succeeds(kSysinfoCommand); }
bool IpconfigTest::Run(std::string) { return Succeeds(kIpconfigCommand); }
bool AntivirusTest::Run(std::string) { return Succeeds(kAntivirusCommand); }
bool HostfileTest::Run(std::string) { return Succeeds(kHostfileCommand); }
bool NetstatTest::Run(std::string) { return Succeeds(kNetstatCommand); }

bool RegistryTest::Run(std::string) { return Succeeds(RegistryCommand(Is64BitWindows())); }

// On 64-bit Windows the 64-bit listing comes first, and the 32-bit one only
// after it has succeeded.
bool BholistTest::Run(std::string) {
    if (Is64BitWindows() && !Succeeds(kBholist64Command)) return false;
    return Succeeds(kBholist32Command);
}
