#pragma once
// Starting another program: the arguments go to it as they are (no shell,
// nothing of them interpreted), in a session of its own so that it outlives
// the client, with no descriptor of the client's beyond standard input,
// output and error.
#include <string>
#include <vector>

namespace orv {

// True when the program was started (it could be executed).
bool SpawnDetached(const std::string& path, const std::vector<std::string>& args = {});

} // namespace orv
