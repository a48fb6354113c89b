#pragma once
// The writers of each format (see ListingWriter.h), one file each.

#include "ListingWriter.h"

namespace listing {

std::unique_ptr<ListingWriter> makeMarkdownWriter(const ListingOptions& options);
std::unique_ptr<ListingWriter> makeCsvWriter(const ListingOptions& options);
std::unique_ptr<ListingWriter> makeJsonWriter(const ListingOptions& options);
std::unique_ptr<ListingWriter> makeHtmlWriter(const ListingOptions& options);
// The page of a comparison's changes (ChangeWriters.cpp): its shown names
// start with the change's sign ("+ ", "- ", "~ "), which the page colours.
std::unique_ptr<ListingWriter> makeHtmlChangesWriter(const ListingOptions& options);
// --- Catalogue ---
// The page with what PageRoot adds to it.
std::unique_ptr<ListingWriter> makeHtmlCatalogueWriter(const ListingOptions& options, const PageRoot& root);
// --- end of catalogue ---

} // namespace listing
