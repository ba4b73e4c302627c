#pragma once
// Respawner's only report to people: a failed start of the launcher.

// Appends message to "error.txt" in the current directory (created when
// missing, shared for reading and writing, text mode: a line feed is stored
// as CR LF). When the file cannot be opened, shows message in a message box
// with the caption "Error" instead and returns once the user has closed it.
void ReportError(const char* message);

// The message for a failed start, "Cannot start process: <code>\n", with the
// code as a signed decimal number.
void ReportFailedStart(unsigned long errorCode);
