#include "ErrorReport.h"

#include <windows.h>

#include <share.h>
#include <stdio.h>
#include <string.h>

namespace {

// Owns a C runtime stream; closes it on every path.
class ScopedFile {
public:
    explicit ScopedFile(FILE* file) : file_(file) {}
    ~ScopedFile() {
        if (file_) (void)fclose(file_);
    }
    ScopedFile(const ScopedFile&) = delete;
    ScopedFile& operator=(const ScopedFile&) = delete;
    FILE* get() const { return file_; }

private:
    FILE* file_;
};

}  // namespace

void ReportError(const char* message) {
    // Other processes (a second Respawner, an editor) may hold the file open.
    ScopedFile file(_fsopen("error.txt", "at", _SH_DENYNO));
    if (!file.get()) {
        MessageBoxA(nullptr, message, "Error", MB_ICONERROR | MB_OK);
        return;
    }
    // A failed write is not reported: there is nowhere left to report it.
    (void)fwrite(message, 1, strlen(message), file.get());
}

void ReportFailedStart(unsigned long errorCode) {
    char message[100];
    memset(message, 0, sizeof(message));
    (void)snprintf(message, sizeof(message), "Cannot start process: %d\n", static_cast<int>(errorCode));
    ReportError(message);
}
