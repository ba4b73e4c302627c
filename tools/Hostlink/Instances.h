#pragma once
// Instances of "VLM.Hostlink": a 48-byte record per instance whose first 40
// bytes hold the id the host generated. All instances share the
// process-wide state, so the record holds nothing else.

#include "Hostlink.h"

namespace hostlink {

const int kInstanceRecordSize = 48;
const int kInstanceIdRoom = 40;

// Outcome of creating a record; the caller writes its out arguments only
// for Created.
enum class CreateOutcome { Created, NoIdService, NoMemory, BadId, IdDoesNotFit };

// Allocates and zero-fills a record, asks the host for its id and copies the
// id (with its terminator) into idBuffer. On any failure nothing is kept and
// idBuffer is left as it was.
CreateOutcome CreateInstanceRecord(char* idBuffer, int32_t idBufferSize, void** record);

// The destroy function handed to the host.
int32_t __cdecl DestroyInstance(void** instance);

}  // namespace hostlink
