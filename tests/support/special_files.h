// File-system objects TempTree does not make: FIFOs, sockets, and trees
// deeper than PATH_MAX (built and removed one name at a time, since no
// single path to their bottom can be handed to a system call).
#pragma once

#include <cstddef>
#include <string>

namespace vardlune_lite::testing {

void make_fifo(const std::string& path);

// Leaves a socket file at `path`; the socket itself is closed again.
void make_socket(const std::string& path);

// Creates `levels` nested directories below `parent`, each named `name`, and
// an empty file `file_name` in each of them.  Returns the deepest
// directory's path (which may be longer than PATH_MAX).
std::string make_deep_chain(const std::string& parent, const std::string& name, std::size_t levels,
                            const std::string& file_name);

// Removes the directory `name` below `parent` and everything in it, working
// relative to open descriptors so that any depth works.  Test cleanup only.
void remove_tree_at(const std::string& parent, const std::string& name);

}  // namespace vardlune_lite::testing
