#pragma once
// Reading one folder of the walk, on whichever thread reads it: opening it
// from its parent's descriptor (reached again when the parent let it go),
// its identity and the check for a link back up, its entries, and their
// order when one is asked for (by name, size or date, turned round), or
// none of them when it holds more than the file limit allows.

#include "ReadAheadShared.h"

namespace listing {

class NaturalOrder;

// Opens and reads node; the outcome goes into node (a failure outside the
// file system's answers into node.failure). Returns the folder's descriptor
// for the pool to keep. order: the name order, null for the order of enumeration
// (any order but it sorts by name first).
UniqueFd readFolder(ReadAheadPool::Shared& pool, FolderNode& node, FolderReader& reader,
                    const NaturalOrder* order);

} // namespace listing
