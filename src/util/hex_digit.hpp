#pragma once

// The one reading of a hexadecimal digit: percent escapes, RTF's "\'hh" bytes and every other
// text that spells bytes in hexadecimal read their digits here.

namespace ostrel {

// The value of the hexadecimal digit `c` ("0"-"9", "a"-"f", "A"-"F"), or -1 for any other
// character.
constexpr int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace ostrel
