// A stored user-tags list with a damaged entry, for the readers and the writers of tags.
#pragma once

#include <string>

namespace TestFixtures {

// A binary property list whose top array holds "Work\n0", a damaged text (single-byte, with a byte
// above 0x7F), "Home\n3" and the number 7.
inline std::string damagedTagList() {
    using namespace std::string_literals;
    std::string bytes = "bplist00";
    bytes += "\x56Work\n0"s; // object 1, at 8
    bytes += "\x54"
             "Bad\xFF"s;                         // object 2, at 15
    bytes += "\x56Home\n3"s;                     // object 3, at 20
    bytes += "\x10\x07"s;                        // object 4, at 27
    bytes += "\xA4\x01\x02\x03\x04"s;            // object 0, the top array, at 29
    bytes += "\x1D\x08\x0F\x14\x1B"s;            // the offset table, at 34
    bytes += std::string(6, '\0') + "\x01\x01"s; // offset and reference sizes
    bytes += std::string(7, '\0') + "\x05"s;     // objects
    bytes += std::string(8, '\0');               // the top one
    bytes += std::string(7, '\0') + "\x22"s;     // where the offset table is
    return bytes;
}

} // namespace TestFixtures
