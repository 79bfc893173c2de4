#pragma once

#include "codepage/dbcs_table.h"
#include "codepage/single_byte.h"

// The stored tables, generated into engine/data/codepage/codepage_tables.cpp
// from Python's codecs by the script beside it.
namespace vestrim::codepage {

extern const SingleByteTable kSingleByte1250;
extern const SingleByteTable kSingleByte1251;
extern const SingleByteTable kSingleByte1253;
extern const SingleByteTable kSingleByte1254;
extern const SingleByteTable kSingleByte1255;
extern const SingleByteTable kSingleByte1256;
extern const SingleByteTable kSingleByte1257;
extern const SingleByteTable kSingleByte1258;

extern const DbcsSource kDbcs932;
extern const DbcsSource kDbcs936;
extern const DbcsSource kDbcs949;
extern const DbcsSource kDbcs950;

}  // namespace vestrim::codepage
