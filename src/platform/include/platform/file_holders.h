#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace kvmaint {

// Which other processes have the file `name` of the open folder `folder` open. The kernel is
// asked first, by a lease taken and given back at once: a write lease is refused while anyone
// has the file open, a read lease while anyone has it open for writing (or mapped shared and
// writable). Only when one is refused, or cannot be asked (a file of another owner, a file
// system without leases), are the holders looked up in /proc, matched by device and inode.
FileHolders FindFileHolders(int folder, const std::string& name);

// A read lease on the file `name` of the open folder `folder` while the answer lives; nullptr
// when the kernel refuses one or cannot give one.
std::unique_ptr<WriterWatch> WatchFileWriters(int folder, const std::string& name);

// The processes other than this one that hold the file `device`:`inode` open (or, with
// `mappings`, mapped), as /proc shows them; `hidden` tells whether some process could not be
// looked at.
std::vector<FileHolder> LookUpFileHolders(uint64_t device, uint64_t inode, bool mappings,
                                          bool& hidden);

}  // namespace kvmaint
