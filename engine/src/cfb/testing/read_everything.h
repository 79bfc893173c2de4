#pragma once

#include "base/byte_reader.h"

namespace vestrim::cfb::testing {

// Opens `bytes` as a compound file and reads everything reachable, as the
// Outlook reader would: every stream entry, the root listing, each child of
// the root, and an extraction of every storage. Results are thrown away; the
// point is that each read ends as a value, never a crash or a hang.
void read_everything(Bytes bytes);

}  // namespace vestrim::cfb::testing
