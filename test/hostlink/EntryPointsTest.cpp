// The exports, instances, service binding and the dispatch by name.
#include <cstring>
#include <random>

#include "HostlinkTestSupport.h"

using namespace hostlink_test;
using testing_support::ScratchDir;

namespace {

// Distinct non-null values that are compared but not called. They let a test tell an output that
// was left alone from one that was set to null.
DispatchFn const kSentinelDispatch = reinterpret_cast<DispatchFn>(static_cast<uintptr_t>(0x1111));
DestroyFn const kSentinelDestroy = reinterpret_cast<DestroyFn>(static_cast<uintptr_t>(0x2222));
void* const kSentinel = reinterpret_cast<void*>(static_cast<uintptr_t>(0x3333));

// The outputs of one creation call. Each starts at its sentinel, so outsUntouched() is true only
// if the call wrote none of the four, not even a null.
struct RawCreate {
    int32_t result = -1;
    DispatchFn dispatch = kSentinelDispatch;
    DestroyFn destroy = kSentinelDestroy;
    void* third = kSentinel;
    void* instance = kSentinel;
    bool outsUntouched() const {
        return dispatch == kSentinelDispatch && destroy == kSentinelDestroy && third == kSentinel &&
               instance == kSentinel;
    }
};

// Calls the creation export directly with the caller's own buffer and size, so that refused calls
// can be checked for stray writes to the buffer and to the outputs.
RawCreate CreateRaw(host::PluginHost& plugin, const char* className, char* buffer, int32_t size) {
    RawCreate raw;
    raw.result = plugin.createInstance()(className, buffer, size, nullptr, nullptr, &raw.dispatch, &raw.destroy,
                                         &raw.third, &raw.instance);
    return raw;
}

// Counts calls of the replacement service, so a test can show both that it was not used and that
// it was used exactly once.
int secondServiceCalls = 0;
int32_t __cdecl SecondIdService(char* buffer, int32_t size) {
    ++secondServiceCalls;
    // The text and its terminator take 7 bytes; a smaller offer than 8 is refused with 0 before
    // anything is written.
    if (size < 8) return 0;
    memcpy(buffer, "second", 7);
    return 1;
}

}  // namespace

class EntryPoints : public HostlinkTest {};

// Near misses in case, blanks, length and a null name must all be refused without side effects:
// result 0, outputs still at their sentinels, the buffer still 'X' and no id asked of the host.
TEST_F(EntryPoints, ClassNameMustMatchExactly) {
    // The fixture's own instance has already asked for an id, so the count is compared with this
    // starting value and not with zero.
    const size_t asked = host::IdRequests().size();
    for (const char* name : {"vlm.hostlink", "VLM.HOSTLINK", "VLM.Hostlink ", " VLM.Hostlink", "VLM.Hostlink2",
                             "VLM", ""}) {
        char buffer[64];
        memset(buffer, 'X', sizeof buffer);
        RawCreate raw = CreateRaw(plugin, name, buffer, sizeof buffer);
        EXPECT_EQ(raw.result, 0) << "'" << name << "'";
        EXPECT_TRUE(raw.outsUntouched()) << name;
        EXPECT_EQ(buffer[0], 'X') << name;
    }
    RawCreate none = CreateRaw(plugin, nullptr, nullptr, 0);
    EXPECT_EQ(none.result, 0);
    EXPECT_TRUE(none.outsUntouched());
    EXPECT_EQ(host::IdRequests().size(), asked) << "no record, so no id, for another class";
}

// The fixture's instance is the first to get an id and the one made here the second, so the ids
// end in 1 and 2. Both must share one dispatch function, which tells instances apart by the record
// passed to it.
TEST_F(EntryPoints, InstancesGetTheHostsIdsInZeroedRecordsOf48Bytes) {
    host::Instance second = plugin.Create();
    ASSERT_TRUE(second.valid());
    EXPECT_EQ(instance.id, "VLM-00000000000000000000000000000001");
    EXPECT_EQ(second.id, "VLM-00000000000000000000000000000002");
    EXPECT_EQ(instance.third, nullptr);
    EXPECT_EQ(instance.dispatch, second.dispatch);
    // The plugin offers the host 40 bytes for the id and must have cleared them before the call.
    for (const host::IdRequest& request : host::IdRequests()) {
        EXPECT_EQ(request.size, 40);
        EXPECT_TRUE(request.bufferWasZeroed);
    }
    for (const host::Instance* one : {&instance, &second}) {
        // HeapSize on the process heap gives the size that was asked for, so this fixes both the
        // heap the record comes from and its exact length.
        EXPECT_EQ(HeapSize(GetProcessHeap(), 0, one->record), 48u);
        const char* bytes = static_cast<const char*>(one->record);
        EXPECT_EQ(std::string(bytes), one->id);
        // A 36-character id leaves bytes 36 to 47, which must all be zero; the first of them is
        // the terminator.
        for (size_t i = one->id.size(); i < 48; ++i) EXPECT_EQ(bytes[i], 0) << i;
    }
}

TEST_F(EntryPoints, DestroyingOneInstanceLeavesTheOtherUsable) {
    ScratchDir dir;
    host::Instance second = plugin.Create();
    ASSERT_TRUE(second.valid());
    void* record = instance.record;
    // destroy takes the address of the record pointer, frees the record and sets the pointer to
    // null. A copy is passed here, so instance.record itself still holds the old address
    // afterwards.
    EXPECT_EQ(instance.destroy(&record), 1);
    EXPECT_EQ(record, nullptr);
    // The record is gone, so the fixture's instance must not go on pointing at it.
    instance.record = nullptr;
    host::CallResult call = plugin.Call(second, "checkFolderExists", Ansi(dir.path()));
    EXPECT_EQ(call.status, 1);
    EXPECT_TRUE(BoolAt(call, "returnValue"));
    // A null instance: nothing to free, still 1.
    void* none = nullptr;
    EXPECT_EQ(second.destroy(&none), 1);
    EXPECT_EQ(second.destroy(nullptr), 1);
}

// Tries sizes around the limit, with a negative one and zero among them. At 36 the characters
// would fit but the terminator would not, so it fails like the others; at 37 both fit.
TEST_F(EntryPoints, IdBufferWithoutRoomForIdAndTerminatorFailsTheCreation) {
    // Ids are 36 characters: 37 bytes is the least room.
    for (int32_t size : {-1, 0, 1, 35, 36}) {
        std::vector<char> buffer;
        host::Instance failed = plugin.Create("VLM.Hostlink", size, &buffer);
        EXPECT_EQ(failed.created, 0) << size;
        EXPECT_EQ(failed.record, nullptr) << size;
        EXPECT_EQ(failed.dispatch, nullptr) << size;
        // A refused creation must not leave part of an id behind: each byte keeps its 'X' filling.
        for (char c : buffer) EXPECT_EQ(c, 'X') << "buffer of " << size << " written";
    }
    std::vector<char> buffer;
    host::Instance fits = plugin.Create("VLM.Hostlink", 37, &buffer);
    EXPECT_EQ(fits.created, 1);
    EXPECT_EQ(fits.id.size(), 36u);
    EXPECT_EQ(buffer[36], '\0');
    // The vector is longer than the size given to the plugin; index 37 is the first byte beyond
    // the 37 allowed.
    EXPECT_EQ(buffer[37], 'X') << "the guard byte past the buffer";
}

// The caller's buffer of 64 bytes has room for either id, so here the 40 bytes offered to the host
// decide. With 40 characters there is no terminator within them and creation fails; 39 characters
// and a terminator fill them exactly.
TEST_F(EntryPoints, IdThatFillsTheWholeRecordRoomIsRefused) {
    // A faulty host that writes 40 characters and no terminator.
    host::SetInstanceIdLength(40);
    host::Instance failed = plugin.Create("VLM.Hostlink", 64);
    EXPECT_EQ(failed.created, 0);
    host::SetInstanceIdLength(39);
    host::Instance longest = plugin.Create("VLM.Hostlink", 64);
    EXPECT_EQ(longest.created, 1);
    EXPECT_EQ(longest.id.size(), 39u);
    // The length is set for the host and not for one plugin object, so it goes back to the 36
    // characters that other tests expect.
    host::SetInstanceIdLength(36);
}

// The names given to BindStandardServices are the ones left out. Creation must then fail as it
// does for a wrong class name, with outputs and buffer untouched.
TEST(EntryPointsUnbound, WithoutTheIdServiceNoInstanceIsCreated) {
    host::PluginHost plugin;
    ASSERT_TRUE(plugin.Load());
    plugin.BindStandardServices({"Interop_GenerateInstanceId"});
    char buffer[64];
    memset(buffer, 'X', sizeof buffer);
    RawCreate raw = CreateRaw(plugin, "VLM.Hostlink", buffer, sizeof buffer);
    EXPECT_EQ(raw.result, 0);
    EXPECT_TRUE(raw.outsUntouched());
    EXPECT_EQ(buffer[0], 'X');
    // A null function bound under the name is the same as none.
    plugin.Bind("Interop_GenerateInstanceId", nullptr);
    EXPECT_EQ(CreateRaw(plugin, "VLM.Hostlink", buffer, sizeof buffer).result, 0);
}

// Bind returns 1 for unknown and null names too, so its result does not show whether a service was
// taken. The test therefore creates an instance after each stage and looks at where its id came
// from.
TEST_F(EntryPoints, BindingAgainReplacesTheServiceAndUnknownNamesChangeNothing) {
    EXPECT_EQ(plugin.Bind("interop_GenerateInstanceId", reinterpret_cast<void*>(&SecondIdService)), 1);
    EXPECT_EQ(plugin.Bind("Interop_GenerateInstanceId ", reinterpret_cast<void*>(&SecondIdService)), 1);
    EXPECT_EQ(plugin.Bind("NoSuchService", reinterpret_cast<void*>(&SecondIdService)), 1);
    EXPECT_EQ(plugin.Bind(nullptr, reinterpret_cast<void*>(&SecondIdService)), 1);
    // Wrong case, a trailing blank, an unknown name and a null name have all been bound by now,
    // yet the id still comes from the standard service.
    host::Instance before = plugin.Create();
    EXPECT_EQ(before.id.substr(0, 4), "VLM-");
    EXPECT_EQ(secondServiceCalls, 0);

    EXPECT_EQ(plugin.Bind("Interop_GenerateInstanceId", reinterpret_cast<void*>(&SecondIdService)), 1);
    host::Instance after = plugin.Create();
    EXPECT_EQ(after.id, "second");
    EXPECT_EQ(secondServiceCalls, 1);
    // The other fourteen names are stored without being called.
    for (const std::string& name : host::ServiceNames()) {
        // The sentinel is no callable address, so binding it shows that these services are only
        // stored. The id service is left out because the next creation calls it, the other three
        // because the listener depends on them.
        if (name != "Interop_GenerateInstanceId" && name != "Dictionary_Create" && name != "Dictionary_Delete" &&
            name != "NotificationCenter_FireAfterDelay") {
            EXPECT_EQ(plugin.Bind(name.c_str(), kSentinel), 1) << name;
        }
    }
    host::Instance more = plugin.Create();
    EXPECT_EQ(more.id, "second");
}

TEST_F(EntryPoints, LoadSetOptionAndUnloadReturnOne) {
    EXPECT_EQ(plugin.load()(nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(plugin.load()(kSentinel, kSentinel, kSentinel), 1);
    EXPECT_EQ(plugin.setOption()(nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(plugin.setOption()(kSentinel, kSentinel, kSentinel), 1);
    // Both names lead to the same function, so any change to what one of them does also changes
    // the other.
    EXPECT_EQ(reinterpret_cast<void*>(plugin.load()), reinterpret_cast<void*>(plugin.setOption()));
    // No listener runs: Unload returns at once and the instance still works.
    EXPECT_EQ(plugin.unload()(), 1);
    EXPECT_EQ(plugin.Call(instance, "checkFolderExists", std::string("C:\\")).status, 1);
}

class Dispatch : public HostlinkTest {};

// An unknown name gives status 0 and an empty result. Case, blanks, a tab, a missing last letter
// and the class name itself all count as unknown.
TEST_F(Dispatch, NamesMatchOnlyExactly) {
    for (const char* name : {"RenameFolder", "renamefolder", "renameFolder ", " renameFolder", "renameFolde",
                             "CHECKFOLDEREXISTS", "transferlog", "getFileSHA256Hash\t", "", "VLM.Hostlink"}) {
        host::CallResult call = Call(name, "C:\\");
        EXPECT_EQ(call.status, 0) << "'" << name << "'";
        EXPECT_TRUE(call.result->empty()) << name << ": " << call.json();
    }
}

// Three ways to lack a usable method: the key is absent, it holds a number, or a handle is null.
// Each gives 0 and leaves the result empty.
TEST_F(Dispatch, MethodMissingOrNotTextIsRefused) {
    host::Dictionary noMethod;
    noMethod.SetString("value", "C:\\");
    host::CallResult call = plugin.Dispatch(instance, noMethod);
    EXPECT_EQ(call.status, 0);
    EXPECT_TRUE(call.result->empty());

    host::Dictionary number;
    number.SetInt32("method", 12);
    call = plugin.Dispatch(instance, number);
    EXPECT_EQ(call.status, 0);
    EXPECT_TRUE(call.result->empty());

    host::Dictionary result;
    host::Dictionary arguments;
    arguments.SetString("method", "checkFolderExists");
    // Called through the raw function pointer, so that a null can stand in for either dictionary.
    EXPECT_EQ(instance.dispatch(instance.record, nullptr, result.handle()), 0);
    EXPECT_EQ(instance.dispatch(instance.record, arguments.handle(), nullptr), 0);
    EXPECT_TRUE(result.empty());
}

// Status 1 says only that the method was found; the result tells that it had nothing to work on.
// Some methods then write false or 0, others write no key at all, and the exact JSON keeps these
// apart.
TEST_F(Dispatch, MethodsWithoutValueWriteOnlyWhatStandsForNone) {
    struct Case {
        const char* method;
        const char* json;
    };
    const Case cases[] = {
        {"renameFolder", "{\"returnValue\":false}"},   {"checkFolderExists", "{\"returnValue\":false}"},
        {"deleteFolder", "{\"returnValue\":0}"},       {"listFolder", "{}"},
        {"handleModsFolder", "{\"returnValue\":false}"}, {"getWindowPosition", "{}"},
        {"bringWindowToTop", "{}"},                    {"getFileSHA256Hash", "{}"},
        {"isPathDirectory", "{}"},                     {"startMonitorListener", "{\"bSuccess\":false}"},
    };
    for (const Case& c : cases) {
        host::CallResult call = Call(c.method);
        EXPECT_EQ(call.status, 1) << c.method;
        EXPECT_EQ(call.json(), c.json) << c.method;
        // A "value" that is not text counts as absent.
        host::Dictionary arguments;
        arguments.SetString("method", c.method);
        arguments.SetInt32("value", 7);
        host::CallResult numeric = plugin.Dispatch(instance, arguments);
        EXPECT_EQ(numeric.status, 1) << c.method;
        EXPECT_EQ(numeric.json(), c.json) << c.method;
    }
}

// The dictionary logs each key that is read, in order. A method that takes no value must not even
// look at it, and one that does reads "method" first and "value" once.
TEST_F(Dispatch, ValueIsReadOnlyByMethodsThatTakeOne) {
    host::Dictionary arguments;
    arguments.SetString("method", "getCurrentProcessId");
    arguments.SetString("value", "ignored");
    EXPECT_EQ(plugin.Dispatch(instance, arguments).status, 1);
    EXPECT_EQ(arguments.readLog(), std::vector<std::string>({"method"}));

    host::Dictionary withValue;
    withValue.SetString("method", "isPathDirectory");
    withValue.SetString("value", "C:\\");
    host::CallResult call = plugin.Dispatch(instance, withValue);
    EXPECT_EQ(call.status, 1);
    EXPECT_EQ(withValue.readLog(), std::vector<std::string>({"method", "value"}));
    EXPECT_NE(Int32At(call, "returnValue"), 0);
}

TEST(DispatchUnbound, ListenerIsNotStartedWithoutItsServices) {
    // Each turn loads a fresh plugin and leaves out one service, so each of the three is shown to
    // be needed by itself. The method is still found, hence status 1 with bSuccess false, and no
    // dictionary made through the services may remain.
    for (const char* missing : {"Dictionary_Create", "Dictionary_Delete", "NotificationCenter_FireAfterDelay"}) {
        host::PluginHost plugin;
        ASSERT_TRUE(plugin.Load());
        plugin.BindStandardServices({missing});
        host::Instance instance = plugin.Create();
        ASSERT_TRUE(instance.valid());
        host::CallResult call = plugin.Call(instance, "startMonitorListener", std::string("Any title"));
        EXPECT_EQ(call.status, 1);
        EXPECT_EQ(call.json(), "{\"bSuccess\":false}") << missing;
        EXPECT_EQ(host::LiveServiceDictionaries(), 0) << missing;
    }
}

// Random names and values (long, empty, not UTF-8) never bring the host down
// and never get another answer than 0 or 1. Methods that act on shared
// state (mods folders, the log share, processes, the listener) stay out.
TEST_F(Dispatch, ArbitraryInputNeverCrashes) {
    ScratchDir dir;
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(dir.path().c_str()));  // relative paths land in the scratch folder
    const std::string scratch = Ansi(dir.path());
    // The draw below uses random() % 10, so that number must change together with this list.
    const char* const safeMethods[] = {"renameFolder",      "checkFolderExists", "deleteFolder",
                                       "listFolder",        "getWindowPosition", "bringWindowToTop",
                                       "getFileSHA256Hash", "isPathDirectory",   "getCurrentProcessId",
                                       "getProcessDpiAwareness"};
    // The fixed seed gives the same sequence of draws on every run, so a round number in a failure
    // message can be reproduced.
    std::mt19937 random(20240601);
    auto bytes = [&](size_t length) {
        std::string text;
        // Gives bytes from 1 to 255. Zero is left out because it would end the text early: a draw
        // of 254 gives 255, and a draw of 255 wraps round to 1.
        for (size_t i = 0; i < length; ++i) text += static_cast<char>(1 + random() % 255);
        return text;
    };
    auto length = [&]() -> size_t {
        // One draw in six is empty, one is 70000 to 70999 long (more than 16 bits can count), one
        // is 300 to 1099 (longer than MAX_PATH), and the other three are 0 to 39.
        switch (random() % 6) {
        case 0: return 0;
        case 1: return 70000 + random() % 1000;
        case 2: return 300 + random() % 800;
        default: return random() % 40;
        }
    };
    for (int round = 0; round < 3000; ++round) {
        host::Dictionary arguments;
        // About a quarter of the rounds use a random name; the rest reach a real method.
        std::string method = (random() % 4 == 0) ? bytes(length()) : safeMethods[random() % 10];
        arguments.SetString("method", method);
        // About one round in five sends no value at all.
        if (random() % 5 != 0) {
            std::string value = bytes(length());
            // Deletion and renaming only ever aim inside the scratch folder.
            if (method == "deleteFolder" || method == "renameFolder") {
                // For example, "a/../b" becomes "a____b", so the random part keeps no ".." and no
                // drive prefix. Backslashes stay and can still form deeper paths.
                for (char& c : value) {
                    if (c == '.' || c == ':' || c == '/') c = '_';
                }
                value = scratch + "\\fz" + value;
                // renameFolder takes two paths in one value, joined by '&'.
                if (method == "renameFolder") value += "&" + scratch + "\\fy";
            }
            arguments.SetString("value", value);
        }
        host::CallResult call = plugin.Dispatch(instance, arguments);
        ASSERT_TRUE(call.status == 0 || call.status == 1) << round;
        // Status 0 means that no method ran, so nothing may have been written to the result.
        if (call.status == 0) {
            EXPECT_TRUE(call.result->empty()) << round;
        }
    }
    // A folder cannot be removed while it is a process's current directory, so this has to happen
    // before dir goes out of scope.
    SetCurrentDirectoryW(previous);
}

// The stand-in host's JSON, which HostlinkHost.exe prints for people.
TEST(StandInHost, JsonIsValidAsciiForAnyText) {
    EXPECT_EQ(host::JsonString("a\"b\\c\n\t\x01"), "\"a\\\"b\\\\c\\n\\t\\u0001\"");
    // UTF-8 sequences of two, three and four bytes. The last is U+1F600, beyond 16 bits, so it is
    // written as the surrogate pair d83d and de00.
    EXPECT_EQ(host::JsonString("\xc3\xa4\xe6\x97\xa5\xf0\x9f\x98\x80"), "\"\\u00e4\\u65e5\\ud83d\\ude00\"");
    EXPECT_EQ(host::JsonString("\xff\xc3("), "\"\\ufffd\\ufffd(\"");
    host::Dictionary d;
    d.SetString("k", "v");
    d.SetInt32("n", -5);
    d.SetString("k", "replaced");  // keeps its place
    host::Dictionary* list = host::Dictionary::FromHandle(nullptr);
    EXPECT_EQ(list, nullptr);
    HostDictionary* handle = nullptr;
    // SetList hands back a handle to the new list inside d. An item is added to it first, then
    // given its type and then its text.
    d.handle()->ops->SetList(d.handle(), "list", &handle, nullptr);
    void* item = nullptr;
    handle->ops->AddItem(handle, nullptr, &item);
    handle->ops->SetItemType(handle, item, HOSTLINK_ITEM_TYPE_STRING);
    handle->ops->SetItemString(handle, item, "x");
    d.handle()->ops->SetFloat64(d.handle(), "f", 1.25, nullptr);
    // Any non-zero number should count as true, so 7 is printed as true and not as a number.
    d.handle()->ops->SetBoolean(d.handle(), "b", 7, nullptr);
    // Keys appear in the order of their first setting, which is why "k" stays in front with its
    // new value.
    EXPECT_EQ(host::ToJson(d), "{\"k\":\"replaced\",\"n\":-5,\"list\":[\"x\"],\"f\":1.25,\"b\":true}");
}
