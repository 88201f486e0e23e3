#pragma once

#include <string>

namespace tovra::Internal {

// The current user's home-folder text, read now: $HOME when it is absolute, else the password
// database's entry, else "/". Not normalised.
std::string currentHomeFolder();

} // namespace tovra::Internal
