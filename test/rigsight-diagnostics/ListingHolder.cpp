// ListingHolder.exe FILE READY RELEASE: holds FILE open for reading, shared
// with readers and writers but not with deletion, as another program of the
// user's may; sets the event READY once it holds it and lets go when the
// event RELEASE is set (two minutes at most).
#include <windows.h>
#include <shellapi.h>

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 4) return 2;
    HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 3;
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
    HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, argv[3]);
    int status = 4;
    if (ready && release && SetEvent(ready)) {
        status = WaitForSingleObject(release, 120000) == WAIT_OBJECT_0 ? 0 : 5;
    }
    if (ready) CloseHandle(ready);
    if (release) CloseHandle(release);
    CloseHandle(file);
    return status;
}
