// The version the programs answer --version with: the project's version,
// set once in CMakeLists.txt, and the git revision of the checkout they were
// built from.
#pragma once

#include <string>
#include <string_view>

// "veltor 1.0.0 (git 0123456789ab)"; a build made outside a checkout has no
// revision: "veltor 1.0.0".
std::string versionLine(std::string_view program);
