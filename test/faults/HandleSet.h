#pragma once
// The process's open handles as a set the sweep compares before and after a
// call: each one by value, kind of object and access granted, so that a
// handle closed and another opened under the same value during the call
// shows as new unless both agree in all three.

#include <windows.h>

#include <string>
#include <vector>

namespace faults_test {

struct OpenHandle {
    HANDLE value;
    std::wstring type;  // "Event", "File", "Key", ...
    ACCESS_MASK access;
};

// Every open handle, walked one by one (hostlink_test::OpenHandles).
std::vector<OpenHandle> OpenHandleSet();

// The handles of after that were not open in before.
std::vector<OpenHandle> OpenedSince(const std::vector<OpenHandle>& before, const std::vector<OpenHandle>& after);

// Of the handles opened since, those that are not keys named in systemKeys,
// allowing at most one handle per named key (what one bare acquire of the
// provider leaves).
std::vector<OpenHandle> NotTheSystems(const std::vector<OpenHandle>& opened,
                                      const std::vector<std::wstring>& systemKeys);

// "value type [key name]" for each, for a failure message.
std::string Describe(const std::vector<OpenHandle>& handles);

}  // namespace faults_test
