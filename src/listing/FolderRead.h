#pragma once
// Reading one folder of the walk, on whichever thread reads it: opening it
// from its parent's descriptor (reached again when the parent let it go),
// its identity and the check for a link back up, its entries, and their
// order by name when that is asked for.

#include "ReadAheadShared.h"

namespace listing {

class NaturalOrder;

// Opens and reads node; the outcome goes into node (a failure outside the
// file system's answers into node.failure). Returns the folder's descriptor
// for the pool to keep. order: null for the order of enumeration.
UniqueFd readFolder(ReadAheadPool::Shared& pool, FolderNode& node, FolderReader& reader,
                    const NaturalOrder* order);

} // namespace listing
