/*
 * Replaces the operations table and reads settings through it.
 */
#include "platform/host/ops.h"

void hostInstall(const HostOps& ops) { hostOps = ops; }

std::string hostEnv(std::string_view name) {
    std::string value;
    return hostOps.env(name, value) ? value : std::string();
}
