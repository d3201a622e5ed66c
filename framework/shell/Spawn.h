#pragma once
// Starting another program: the arguments go to it as they are (no shell,
// nothing of them interpreted), in a session of its own so that it outlives
// the client, with default signal handling and no descriptor of the
// client's beyond standard input, output and error.
#include <string>
#include <vector>

namespace orv {

// argv[0] is the program: a path, or with searchPath a name looked up in
// PATH. True when the program was started (it could be executed).
bool SpawnDetached(const std::vector<std::string>& argv, bool searchPath);
// The program at path with these arguments.
bool SpawnDetached(const std::string& path, const std::vector<std::string>& args = {});

} // namespace orv
