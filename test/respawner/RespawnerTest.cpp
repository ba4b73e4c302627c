// Respawner.exe end to end under Wine, with real processes of the stand-in
// launcher. Every test uses module names of its own, so these tests run
// beside each other and beside the other components' tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "RespawnerBed.h"
#include "TestSupport.h"

using namespace testing_support;
using namespace respawner_test;

namespace {

const DWORD kRespawnerTimeoutMs = 30000;
// A run that sleeps or watches for five seconds cannot end sooner than
// 5000 ms; a run that must not wait (or stops at an early test) ends long
// before. One bound just under five seconds tells the two apart with all the
// room a loaded machine needs on the side of the right behaviour.
const DWORD kFiveSecondsMs = 4900;
const DWORD kNoWaitMs = kFiveSecondsMs;

// Exactly one launcher was started again, with the arguments Respawner
// passed on.
void ExpectOneRestart(RespawnerBed& bed, const std::wstring& passedOn) {
    ASSERT_TRUE(bed.WaitForRestarts(1));
    const std::vector<LauncherRecord> restarts = bed.RestartedRecords();
    ASSERT_EQ(restarts.size(), 1u);
    EXPECT_EQ(restarts[0].commandLine, bed.ExpectedCommandLine(passedOn));
}

// One Respawner run against stand-ins of one module name, and what it must do.
struct Scenario {
    const wchar_t* name;   // module name stem, unique across the suite
    int launchers;         // stand-ins of that name started first
    // The argument text, from the stand-ins' ids and the module name.
    std::function<std::wstring(const std::vector<DWORD>& pids, const std::wstring& moduleName)> arguments;
    std::vector<bool> ended;      // per stand-in: ended by Respawner (exit code 0)
    bool restarted;               // one new launcher started
    const wchar_t* extra;         // its extra arguments
    DWORD minMs, maxMs;           // Respawner's lifetime
};

// Runs the scenarios at the same time (each in its own folder) and checks them.
void RunScenarios(const std::vector<Scenario>& scenarios) {
    struct Live {
        std::unique_ptr<RespawnerBed> bed;
        std::vector<DWORD> pids;
        ChildProcess respawner;
    };
    std::vector<Live> live(scenarios.size());
    for (size_t i = 0; i < scenarios.size(); ++i) {
        const Scenario& s = scenarios[i];
        live[i].bed = std::make_unique<RespawnerBed>(std::wstring(s.name) + L".exe");
        for (int k = 0; k < s.launchers; ++k) {
            DWORD pid = live[i].bed->StartLauncher();
            ASSERT_NE(pid, 0u) << "stand-in of " << Narrow(s.name);
            live[i].pids.push_back(pid);
        }
    }
    for (size_t i = 0; i < scenarios.size(); ++i) {
        std::wstring text = scenarios[i].arguments(live[i].pids, live[i].bed->moduleName());
        ASSERT_TRUE(live[i].bed->StartRespawner(text, live[i].respawner));
    }
    for (size_t i = 0; i < scenarios.size(); ++i) {
        const Scenario& s = scenarios[i];
        Live& l = live[i];
        SCOPED_TRACE(Narrow(s.name));
        ASSERT_TRUE(l.respawner.Wait(kRespawnerTimeoutMs));
        EXPECT_EQ(l.respawner.ExitCode(), 0u);
        DWORD lifetime = LifetimeMs(l.respawner);
        EXPECT_GE(lifetime, s.minMs);
        EXPECT_LE(lifetime, s.maxMs);
        for (size_t k = 0; k < l.pids.size(); ++k) {
            ChildProcess* launcher = l.bed->Launcher(l.pids[k]);
            if (s.ended[k]) {
                ASSERT_TRUE(launcher->Wait(10000)) << "stand-in " << k << " still runs";
                EXPECT_EQ(launcher->ExitCode(), 0u) << "stand-in " << k;
            } else {
                EXPECT_TRUE(launcher->running()) << "stand-in " << k << " was ended";
            }
        }
        // A started launcher exists before Respawner ends, whether or not it
        // has recorded itself yet: the live processes of the name tell.
        std::vector<DWORD> survivors;
        for (size_t k = 0; k < l.pids.size(); ++k) {
            if (!s.ended[k]) survivors.push_back(l.pids[k]);
        }
        size_t newOnes = 0;
        for (DWORD pid : ProcessesNamed(l.bed->moduleName())) {
            newOnes += std::find(survivors.begin(), survivors.end(), pid) == survivors.end();
        }
        EXPECT_EQ(newOnes, s.restarted ? 1u : 0u) << "processes of the name that Respawner started";
        if (s.restarted) {
            ASSERT_TRUE(l.bed->WaitForRestarts(1));
            std::vector<LauncherRecord> restarts = l.bed->RestartedRecords();
            ASSERT_EQ(restarts.size(), 1u);
            EXPECT_EQ(restarts[0].commandLine, l.bed->ExpectedCommandLine(s.extra));
            EXPECT_EQ(Widen(restarts[0].currentDirectory, CP_ACP), l.bed->workDir());
        } else {
            EXPECT_TRUE(l.bed->RestartedRecords().empty());
        }
    }
    // Nothing more may start once Respawner has ended; a late start would show here.
    for (size_t i = 0; i < scenarios.size(); ++i) {
        EXPECT_EQ(live[i].bed->RestartedRecords().size(), scenarios[i].restarted ? 1u : 0u)
            << Narrow(scenarios[i].name);
    }
}

std::wstring Module(const std::wstring& moduleName) { return L"/modulename " + moduleName; }

TEST(Watch, LauncherThatKeepsRunningIsEndedAfterFiveTestsAndRestarted) {
    RunScenarios({
        // Only the watched process is ended, not the other one of its name.
        {L"Watch_Running", 2,
         [](const std::vector<DWORD>& p, const std::wstring& m) {
             return L"/pid " + std::to_wstring(p[0]) + L" " + Module(m) + L" --profile main";
         },
         {true, false}, true, L"--profile main", kFiveSecondsMs, 20000},
    });
}

TEST(Watch, LauncherEndingByItselfIsNeitherEndedNorRestarted) {
    RespawnerBed bed(L"Watch_Ending.exe");
    DWORD pid = bed.StartLauncher(L"--stay=1500");
    ASSERT_NE(pid, 0u);
    ChildProcess respawner;
    ASSERT_TRUE(bed.StartRespawner(L"/pid " + std::to_wstring(pid) + L" " + Module(bed.moduleName()), respawner));
    ASSERT_TRUE(respawner.Wait(kRespawnerTimeoutMs));
    EXPECT_EQ(respawner.ExitCode(), 0u);
    // Gone at the test after two seconds; a watch of all five tests lasts 5 s.
    EXPECT_LT(LifetimeMs(respawner), kNoWaitMs);
    ASSERT_TRUE(bed.Launcher(pid)->Wait(10000));
    EXPECT_EQ(bed.Launcher(pid)->ExitCode(), 0u);
    EXPECT_TRUE(bed.RestartedRecords().empty());
    EXPECT_FALSE(FileExists(bed.workDir() + L"\\error.txt"));
}

TEST(Watch, ProcessOfAnotherNameIsLeftAloneAndNothingStarts) {
    RespawnerBed bed(L"Watch_Named.exe");
    DWORD launcher = bed.StartLauncher();
    std::wstring otherExe = bed.folder() + L"\\Watch_Other.exe";
    ASSERT_TRUE(bed.CopyLauncherTo(otherExe));
    DWORD other = bed.StartLauncher(L"", otherExe);
    ASSERT_NE(launcher, 0u);
    ASSERT_NE(other, 0u);
    ChildProcess respawner;
    ASSERT_TRUE(bed.StartRespawner(L"/pid " + std::to_wstring(other) + L" " + Module(bed.moduleName()), respawner));
    ASSERT_TRUE(respawner.Wait(kRespawnerTimeoutMs));
    EXPECT_EQ(respawner.ExitCode(), 0u);
    EXPECT_LT(LifetimeMs(respawner), kNoWaitMs);  // the first test, after one second, fails
    EXPECT_TRUE(bed.Launcher(launcher)->running());
    EXPECT_TRUE(bed.Launcher(other)->running());
    EXPECT_TRUE(bed.RestartedRecords().empty());
}

TEST(PidValues, HexadecimalOctalAndWordsAreRead) {
    RunScenarios({
        // Exactly the first stand-in's id, spelled in hexadecimal or octal:
        // it alone is ended. A wrong reading would end none or both.
        {L"Pid_Hex", 2,
         [](const std::vector<DWORD>& p, const std::wstring& m) { return L"/pid " + Hex(p[0]) + L" " + Module(m); },
         {true, false}, true, L"", kFiveSecondsMs, 20000},
        {L"Pid_Octal", 2,
         [](const std::vector<DWORD>& p, const std::wstring& m) { return L"/pid " + Octal(p[0]) + L" " + Module(m); },
         {true, false}, true, L"", kFiveSecondsMs, 20000},
        // A word reads as 0: no process id, so every stand-in of the name goes.
        {L"Pid_Word", 2,
         [](const std::vector<DWORD>&, const std::wstring& m) { return L"/pid none " + Module(m); },
         {true, true}, true, L"", kFiveSecondsMs, 20000},
    });
}

TEST(Force, ZeroEndsEveryLauncherOfTheNameAtOnceAndStartsOne) {
    RespawnerBed bed(L"Force_Zero.exe");
    DWORD first = bed.StartLauncher();
    DWORD second = bed.StartLauncher();
    // The same name in other letter case is another program.
    CreateDirectoryW((bed.folder() + L"\\case").c_str(), nullptr);
    std::wstring otherCase = bed.folder() + L"\\case\\force_zero.exe";
    ASSERT_TRUE(bed.CopyLauncherTo(otherCase));
    DWORD lower = bed.StartLauncher(L"", otherCase);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    ASSERT_NE(lower, 0u);

    ChildProcess respawner;
    ASSERT_TRUE(bed.StartRespawner(L"/force 0 " + Module(bed.moduleName()), respawner));
    ASSERT_TRUE(respawner.Wait(kRespawnerTimeoutMs));
    EXPECT_EQ(respawner.ExitCode(), 0u);
    EXPECT_LT(LifetimeMs(respawner), kNoWaitMs);
    for (DWORD pid : {first, second}) {
        ASSERT_TRUE(bed.Launcher(pid)->Wait(10000));
        EXPECT_EQ(bed.Launcher(pid)->ExitCode(), 0u);
    }
    EXPECT_TRUE(bed.Launcher(lower)->running());
    ExpectOneRestart(bed, L"");
}

TEST(Force, ValuesOutOfRangeChangeNothing) {
    // As without "/force": the watch of five seconds, only the id ended, and
    // the value token is not passed on.
    RunScenarios({
        {L"Force_31", 2,
         [](const std::vector<DWORD>& p, const std::wstring& m) {
             return L"/pid " + std::to_wstring(p[0]) + L" /force 31 " + Module(m);
         },
         {true, false}, true, L"", kFiveSecondsMs, 20000},
        {L"Force_Minus1", 2,
         [](const std::vector<DWORD>& p, const std::wstring& m) {
             return L"/force -1 /pid " + std::to_wstring(p[0]) + L" " + Module(m);
         },
         {true, false}, true, L"", kFiveSecondsMs, 20000},
    });
}

// With a process id and a valid "/force S": S seconds of sleep (no watch),
// then the id and every other process of the name are ended, and the
// launcher starts again. A process of another name stays.
TEST(Force, WithAnIdSleepsThenEndsTheIdAndEveryProcessOfTheName) {
    RespawnerBed bed(L"Force_Pid.exe");
    std::vector<DWORD> pids;
    for (int i = 0; i < 3; ++i) {
        pids.push_back(bed.StartLauncher());
        ASSERT_NE(pids.back(), 0u);
    }
    std::wstring otherExe = bed.folder() + L"\\Force_Pid_Other.exe";
    ASSERT_TRUE(bed.CopyLauncherTo(otherExe));
    DWORD other = bed.StartLauncher(L"", otherExe);
    ASSERT_NE(other, 0u);
    ChildProcess respawner;
    ASSERT_TRUE(bed.StartRespawner(L"/pid " + std::to_wstring(pids[1]) + L" /force 2 " + Module(bed.moduleName()) +
                                       L" --after",
                                   respawner));
    ASSERT_TRUE(respawner.Wait(kRespawnerTimeoutMs));
    EXPECT_EQ(respawner.ExitCode(), 0u);
    // Two seconds of sleep: not at once, and not the five-second watch.
    EXPECT_GE(LifetimeMs(respawner), 1900u);
    EXPECT_LT(LifetimeMs(respawner), kNoWaitMs);
    for (size_t k = 0; k < pids.size(); ++k) {
        ASSERT_TRUE(bed.Launcher(pids[k])->Wait(10000)) << "stand-in " << k << " still runs";
        EXPECT_EQ(bed.Launcher(pids[k])->ExitCode(), 0u) << "stand-in " << k;
    }
    EXPECT_TRUE(bed.Launcher(other)->running());
    ExpectOneRestart(bed, L"--after");
}

// The id is gone before Respawner looks: with force the sweep by name and
// the start happen all the same (without force nothing would start).
TEST(Force, WithAnIdThatIsGoneStillEndsByNameAndStarts) {
    RespawnerBed bed(L"Force_Gone.exe");
    DWORD gone = bed.StartLauncher(L"--stay=100");
    ASSERT_NE(gone, 0u);
    ASSERT_TRUE(bed.Launcher(gone)->Wait(10000));
    DWORD running = bed.StartLauncher();
    ASSERT_NE(running, 0u);
    ChildProcess respawner;
    ASSERT_TRUE(bed.StartRespawner(L"/pid " + std::to_wstring(gone) + L" /force 1 " + Module(bed.moduleName()),
                                   respawner));
    ASSERT_TRUE(respawner.Wait(kRespawnerTimeoutMs));
    EXPECT_EQ(respawner.ExitCode(), 0u);
    EXPECT_GE(LifetimeMs(respawner), 900u);
    EXPECT_LT(LifetimeMs(respawner), kNoWaitMs);
    ASSERT_TRUE(bed.Launcher(running)->Wait(10000)) << "the other stand-in of the name still runs";
    EXPECT_EQ(bed.Launcher(running)->ExitCode(), 0u);
    ExpectOneRestart(bed, L"");
}

TEST(Tokens, PidWithNoRestartWatchesEndsTheIdAndStartsNothing) {
    RunScenarios({
        // The launcher keeps running: five tests, then only the id is ended.
        {L"Pid_NoRestart_Running", 2,
         [](const std::vector<DWORD>& p, const std::wstring& m) {
             return L"/pid " + std::to_wstring(p[0]) + L" /norestart " + Module(m);
         },
         {true, false}, false, L"", kFiveSecondsMs, 20000},
    });
}

TEST(Tokens, OptionsWithoutTheirValueOrInOtherCase) {
    RunScenarios({
        // "/pid" last: no process id, so the sweep by name after five seconds.
        {L"Last_Pid", 1, [](const std::vector<DWORD>&, const std::wstring& m) { return Module(m) + L" /pid"; },
         {true}, true, L"", kFiveSecondsMs, 20000},
        // "/force" last: no force, so five seconds and not zero.
        {L"Last_Force", 1, [](const std::vector<DWORD>&, const std::wstring& m) { return Module(m) + L" /force"; },
         {true}, true, L"", kFiveSecondsMs, 20000},
        // "/modulename" last keeps the earlier name.
        {L"Last_Module", 1,
         [](const std::vector<DWORD>&, const std::wstring& m) { return Module(m) + L" x /modulename"; },
         {true}, true, L"x", kFiveSecondsMs, 20000},
        // "/norestart" is the value of "/pid" (pid 0): the launcher starts again.
        {L"Pid_NoRestart", 1,
         [](const std::vector<DWORD>&, const std::wstring& m) { return Module(m) + L" /pid /norestart"; },
         {true}, true, L"", kFiveSecondsMs, 20000},
        // Other letter case is no option: passed on with the token after it.
        {L"Other_Case", 1,
         [](const std::vector<DWORD>&, const std::wstring& m) {
             return Module(m) + L" /PID 12 /Force 0 /NoRestart";
         },
         {true}, true, L"/PID 12 /Force 0 /NoRestart", kFiveSecondsMs, 20000},
    });
}

TEST(Tokens, NoRestartEndsWithoutStarting) {
    RunScenarios({
        {L"No_Restart", 2,
         [](const std::vector<DWORD>&, const std::wstring& m) { return L"a  /norestart /force 0 " + Module(m); },
         {true, true}, false, L"", 0, kNoWaitMs},
    });
}

TEST(ExtraArguments, ArriveAtTheRestartedLauncherExactly) {
    // Runs of spaces fall to one, quotes and tabs stay, bytes of the ANSI
    // code page above 0x7F pass unchanged.
    RunScenarios({
        {L"Extra_Args", 0,
         [](const std::vector<DWORD>&, const std::wstring& m) {
             return L"  --profile   demo /force 0 \"q r\"  tab\there \u00e9t\u00e9 " + Module(m) + L" last  ";
         },
         {}, true, L"--profile demo \"q r\" tab\there \u00e9t\u00e9 last", 0, kNoWaitMs},
    });
}

TEST(FailedStart, AppendsOneLinePerFailureAndExitsWithOne) {
    RespawnerBed bed(L"Start_Fails.exe");
    ASSERT_TRUE(DeleteFileW(bed.launcherPath().c_str()));
    std::wstring errorFile = bed.workDir() + L"\\error.txt";
    ASSERT_TRUE(WriteFileBytes(errorFile, "earlier line\r\n"));
    for (int run = 0; run < 2; ++run) {
        ChildProcess respawner;
        ASSERT_TRUE(bed.StartRespawner(L"/force 0 " + Module(bed.moduleName()), respawner));
        ASSERT_TRUE(respawner.Wait(kRespawnerTimeoutMs));
        EXPECT_EQ(respawner.ExitCode(), 1u);
    }
    // ERROR_FILE_NOT_FOUND; text mode stores each line feed as CR LF.
    EXPECT_EQ(ReadFileBytes(errorFile),
              "earlier line\r\nCannot start process: 2\r\nCannot start process: 2\r\n");
    EXPECT_FALSE(FileExists(bed.folder() + L"\\error.txt"));
}

// The message box of the process pid, or null. Found by process id: other
// tests show boxes with the same caption at the same time.
HWND FindMessageBox(DWORD pid) {
    for (HWND window : TopLevelWindowsOf(pid)) {
        wchar_t className[64] = {};
        GetClassNameW(window, className, 64);
        if (std::wstring(className) == L"#32770" && IsWindowVisible(window)) return window;
    }
    return nullptr;
}

TEST(FailedStart, ErrorFileThatCannotBeOpenedGivesAMessageBox) {
    RespawnerBed bed(L"Box_Fails.exe");
    ASSERT_TRUE(DeleteFileW(bed.launcherPath().c_str()));
    ASSERT_TRUE(CreateDirectoryW((bed.workDir() + L"\\error.txt").c_str(), nullptr));
    ChildProcess respawner;
    ASSERT_TRUE(bed.StartRespawner(L"/force 0 " + Module(bed.moduleName()), respawner));

    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = FindMessageBox(respawner.pid())) != nullptr; }, 30000));
    wchar_t caption[64] = {};
    GetWindowTextW(box, caption, 64);
    EXPECT_STREQ(caption, L"Error");
    wchar_t text[200] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 200);
    EXPECT_STREQ(text, L"Cannot start process: 2\n");
    EXPECT_TRUE(respawner.running());  // the exit waits for the box

    HWND ok = GetDlgItem(box, IDOK);
    ASSERT_NE(ok, nullptr);
    PostMessageW(ok, BM_CLICK, 0, 0);
    ASSERT_TRUE(respawner.Wait(kRespawnerTimeoutMs));
    EXPECT_EQ(respawner.ExitCode(), 1u);
}

TEST(Resources, VersionInformationAndManifest) {
    std::wstring exe = BinPath(L"Respawner.exe");
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> data(size);
    ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, data.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000002u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000002u);
    for (const wchar_t* key : {L"FileDescription", L"ProductName"}) {
        wchar_t* value = nullptr;
        std::wstring path = std::wstring(L"\\StringFileInfo\\040904b0\\") + key;
        ASSERT_TRUE(VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &length)) << Narrow(key);
        EXPECT_STREQ(value, L"Respawner");
    }

    HMODULE image = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(image, nullptr);
    HRSRC resource = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(resource, nullptr);
    const char* manifest = static_cast<const char*>(LockResource(LoadResource(image, resource)));
    std::string text(manifest, SizeofResource(image, resource));
    EXPECT_NE(text.find("level=\"asInvoker\""), std::string::npos);
    FreeLibrary(image);
}

}  // namespace
