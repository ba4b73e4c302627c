#pragma once
// The edge of every function the host or Windows calls: whatever the work
// throws (in practice std::bad_alloc from a string or a vector) stays inside
// the plug-in, where an uncaught exception would end the host's process.

namespace hostlink {

// Runs work; true when it returned, false when it threw.
template <typename Work>
bool RunGuarded(Work&& work) noexcept {
    try {
        work();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace hostlink
