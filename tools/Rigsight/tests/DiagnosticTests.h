#pragma once
// The sixteen diagnostic tests. Each runs its commands through the command
// interpreter; the commands append their output to report.txt.

#include <string>

#include "BaseTest.h"

// Fixed command lines (FixedCommandTests.cpp).
class DxdiagTest : public BaseTest {
public:
    DxdiagTest() : BaseTest("Dxdiag") {}
    bool Run(std::string argument) override;
};

class TasklistTest : public BaseTest {
public:
    TasklistTest() : BaseTest("Tasklist") {}
    bool Run(std::string argument) override;
};

class SysinfoTest : public BaseTest {
public:
    SysinfoTest() : BaseTest("Sysinfo") {}
    bool Run(std::string argument) override;
};

class RegistryTest : public BaseTest {
public:
    RegistryTest() : BaseTest("Registry") {}
    bool Run(std::string argument) override;
};

class BholistTest : public BaseTest {
public:
    BholistTest() : BaseTest("Bholist") {}
    bool Run(std::string argument) override;
};

class IpconfigTest : public BaseTest {
public:
    IpconfigTest() : BaseTest("Ipconfig") {}
    bool Run(std::string argument) override;
};

class AntivirusTest : public BaseTest {
public:
    AntivirusTest() : BaseTest("Antivirus") {}
    bool Run(std::string argument) override;
};

class HostfileTest : public BaseTest {
public:
    HostfileTest() : BaseTest("Hostfile") {}
    bool Run(std::string argument) override;
};

class NetstatTest : public BaseTest {
public:
    NetstatTest() : BaseTest("Netstat") {}
    bool Run(std::string argument) override;
};

// The launcher's settings file and log, found through the registry listing
// file (LauncherFileTests.cpp).
class LauncherSettingsTest : public BaseTest {
public:
    LauncherSettingsTest() : BaseTest("LauncherSettings") {}
    bool Run(std::string argument) override;
};

class LogTest : public BaseTest {
public:
    LogTest() : BaseTest("Log") {}
    bool Run(std::string argument) override;
};

// One chain over the host list given as the argument (PingTests.cpp).
class PingTest : public BaseTest {
public:
    PingTest() : BaseTest("Ping") {}
    bool Run(std::string argument) override;
};

class PathpingTest : public BaseTest {
public:
    PathpingTest() : BaseTest("Pathping") {}
    bool Run(std::string argument) override;
};

// Built from the install path, the UAC state and the version (TreeUacVersionTests.cpp).
class TreeTest : public BaseTest {
public:
    TreeTest() : BaseTest("Tree") {}
    bool Run(std::string argument) override;
};

class UacTest : public BaseTest {
public:
    UacTest() : BaseTest("Uac") {}
    bool Run(std::string argument) override;
};

class VersionTest : public BaseTest {
public:
    VersionTest() : BaseTest("Version") {}
    bool Run(std::string argument) override;
};
