#pragma once
// transferLog: copies the launcher's developer logs from beside the process's
// executable to <LogShareRoot>\<computer name>\<time name>.

namespace hostlink {

void TransferLog();

}  // namespace hostlink
