#pragma once

namespace pd {

// Makes sure descriptors 0, 1 and 2 are open, so that no file this process
// opens can take one of their numbers. A closed one gets /dev/null opened the
// wrong way round (standard output for reading), so that writing to it still
// fails as writing to a closed descriptor does, with "Bad file descriptor".
void occupy_standard_descriptors();

}  // namespace pd
