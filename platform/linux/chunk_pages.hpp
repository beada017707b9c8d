// Pages for the chunks the saved-data reader carves its trees from
// (ui/savedvars/saved_block.hpp). Each chunk is a mapping of its own, so it goes
// back to the system with its last block. A chunk of 2 MiB is aligned to its size
// and advised to be huge pages: the tree of a large file is faulted in anew by
// each parse, and a fault per 2 MiB instead of one per 4 KiB saves a ninth of it.
// The unused end of a chunk the pool leaves (the last one of a parse) goes back,
// so a tree takes no more memory than on small pages.
#pragma once

#include "ui/savedvars/saved_block.hpp"

namespace quillmark {

SavedChunkPages chunkPages();

}  // namespace quillmark
