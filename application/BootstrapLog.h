#pragma once
// Where the bootstrap writes its log: "launcher_log.txt" in the per-user data folder, always,
// whatever "--workDir" says (the work folder may be a shared or removable place).
#include "application/Settings.h"
#include "filesystem/path.h"

inline kelmor::filesystem::path bootstrapLogFile() {
    return Settings::getAppDataFolder() / "launcher_log.txt";
}
