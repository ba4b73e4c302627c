// Folders are walked with std::filesystem, the same code on Linux, mingw and
// MSVC. Errors inside a folder (no permission, a link loop) skip what cannot
// be listed rather than end the walk.
#include "ReportPaths.h"

#include <system_error>

namespace rigsight_reader {

namespace fs = std::filesystem;

namespace {

bool IsTxt(const fs::path& path) {
    std::string ext = path.extension().string();
    return ext.size() == 4 && ext[0] == '.' && (ext[1] | 0x20) == 't' && (ext[2] | 0x20) == 'x' && (ext[3] | 0x20) == 't';
}

}  // namespace

bool ReportPaths::NextInFolder(std::string& name) {
    std::error_code ec;
    auto& it = *folder_;
    while (it != fs::recursive_directory_iterator()) {
        const fs::directory_entry entry = *it;
        it.increment(ec);
        if (ec) {
            folder_.reset();  // the rest of this folder cannot be listed
            return false;
        }
        std::error_code typeError;
        if (entry.is_regular_file(typeError) && IsTxt(entry.path())) {
            name = entry.path().string();
            return true;
        }
    }
    folder_.reset();
    return false;
}

// A path as given: a folder starts a walk, anything else is one name.
void ReportPaths::Open(const std::string& path, std::string& name, bool& found) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        folder_ = std::make_unique<fs::recursive_directory_iterator>(
            path, fs::directory_options::skip_permission_denied, ec);
        if (ec) folder_.reset();
        found = folder_ != nullptr && NextInFolder(name);
        return;
    }
    name = path;
    found = true;
}

bool ReportPaths::Next(std::string& name, bool& fromInput) {
    fromInput = false;
    for (;;) {
        if (folder_ != nullptr && NextInFolder(name)) return true;
        std::string path;
        if (reading_input_) {
            if (!std::getline(in_, path)) {
                reading_input_ = false;
                continue;
            }
            if (!path.empty() && path.back() == '\r') path.pop_back();
            if (path.empty()) continue;
            fromInput = true;
        } else if (nextPath_ < paths_.size()) {
            path = paths_[nextPath_++];
            if (path == "-") {
                reading_input_ = true;
                continue;
            }
        } else {
            return false;
        }
        bool found = false;
        Open(path, name, found);
        if (found) return true;
    }
}

}  // namespace rigsight_reader
