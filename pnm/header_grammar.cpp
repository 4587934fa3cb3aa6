/*
 * Sets up the empty state that pnmHeaderParseByte advances byte by byte.
 */
#include "pnm/header_grammar.h"

PnmHeaderParse pnmHeaderParseStart(bool hasMaxValue, std::int64_t ceiling)
{
    return PnmHeaderParse{{0, 0, 0}, ceiling, hasMaxValue ? 3 : 2, 0, false, false};
}
