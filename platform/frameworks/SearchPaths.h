#pragma once
// Stand-in for Foundation's directory search (NSSearchPathForDirectoriesInDomains).
// Only the user domain's Application Support folder is known; every other request, and a user
// without a home folder, gives an empty list.
#include <string>
#include <vector>

namespace kelmor::platform::frameworks {

enum SearchPathDirectory : unsigned long {
    ApplicationSupportDirectory = 14,
};

enum SearchPathDomainMask : unsigned long {
    UserDomainMask = 1,
};

// The home folder comes from HOME, else from the password entry of the real user id.
std::vector<std::string> searchPathForDirectoriesInDomains(unsigned long directory, unsigned long domainMask,
                                                           bool expandTilde);

} // namespace kelmor::platform::frameworks
