#pragma once
// The built-in version of Rigsight, compared with the version file by the
// update check and written into the report by the Version test.
inline constexpr char ToolVersion[] = "1.5";
