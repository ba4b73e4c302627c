#include "DiagnosticTests.h"
#include "HostChain.h"
#include "RunCommand.h"

// All hosts go into one interpreter run; its exit code decides. A chain too
// long for the interpreter is not started at all, so the test fails.
bool PingTest::Run(std::string argument) {
    return RunBuiltCommand(BuildHostChain(kPingChainTexts, argument)) == 0;
}

bool PathpingTest::Run(std::string argument) {
    return RunBuiltCommand(BuildHostChain(kPathpingChainTexts, argument)) == 0;
}
