#pragma once

#include "generationrun.h"
#include "outputparts.h"
#include "resumepoint.h"
#include "resumestart.h"

#include "combination/outputshape.h"
#include "platform/outputfile.h"

#include <cstdint>

namespace run {

// The space a run needs: proven before anything changes, then set aside.

// Standard output that is a regular file is checked and reserved like a named
// file from where the shell left it; the shell opened it, so nothing of it is
// cut or removed.
void setStandardOutputSpaceAside(platform::OutputFile& file, const combination::OutputShape& shape, const RunOptions& options);

// A file written over in place needs its space where its old bytes are,
// which a copy-on-write file system cannot promise, nor one whose blocks
// another file shares (a reflinked copy on XFS): such a run is refused before
// anything changes.
void refuseAnOverwriteWithoutSpace(const platform::OutputFile& file, const RunOptions& options);

// Holds the later parts that exist, with their replacements, once it is proven
// that the run can finish in the open file from `point` on and in the
// parts after it, before anything in them changes; throws otherwise.
void holdPartsIfTheRunFits(HeldFiles& files, const OutputParts& parts, std::int64_t startPart, const ResumePoint& point,
                           const RunOptions& options, ProofProgress* resumed);

// Sets aside the space of what the open file and every later part will hold:
// the open file's reservation lies past the bytes it keeps; every later part
// is a new file (or the replacement of one that exists), emptied and reserved
// whole. Every new part is created and held here.
void setSpaceAside(HeldFiles& files, const OutputParts& parts, std::int64_t startPart, const ResumePoint& point,
                   bool reserveSpace, RunFrontEnd& frontEnd);

} // namespace run
