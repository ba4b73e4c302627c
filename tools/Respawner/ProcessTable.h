#pragma once
// Growing the process id table until the enumeration fits in it. Pure logic
// (the enumeration itself is passed in), so that it also builds natively.
//
// An enumeration that fills its table whole may have left processes out, so
// a full table is retried with twice the room; only a byte count smaller
// than the table proves that every id arrived.

#include <cstddef>
#include <cstdint>
#include <vector>

// First room of the table, in ids.
constexpr size_t kFirstProcessTableRoom = 1024;
// Room at which growing stops (16 MiB of ids), far beyond any real process
// count; a table still full at this room is taken as it stands.
constexpr size_t kLastProcessTableRoom = size_t(1) << 22;

// enumerate(Id* table, uint32_t roomBytes, uint32_t& bytesReturned) -> bool,
// shaped like EnumProcesses. Fills ids with every id and returns true; on a
// failed enumeration ids is empty and the result false.
template <typename Id, typename Enumerate>
bool CollectProcessIds(Enumerate enumerate, std::vector<Id>& ids) {
    for (size_t room = kFirstProcessTableRoom;; room *= 2) {
        ids.assign(room, Id());
        uint32_t returned = 0;
        if (!enumerate(ids.data(), static_cast<uint32_t>(room * sizeof(Id)), returned)) {
            ids.clear();
            return false;
        }
        size_t count = returned / sizeof(Id);
        if (count > room) count = room;  // never trust a count beyond the table
        if (count < room || room >= kLastProcessTableRoom) {
            ids.resize(count);
            return true;
        }
    }
}
