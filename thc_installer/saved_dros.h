// The user DRO values a machine profile saves, read from its XML text as it
// stands on disk. User DRO n is the element <OEMDROk>value</OEMDROk> with
// k = n - firstUserNumber (interface_map.h), the form profilegen writes and
// the host reads back. Pure: no XML library and no Win32; every read goes
// through a cursor that knows where the text ends, so text cut off anywhere
// is never read past.
#pragma once

#include <string_view>

// Whether the text saves user DRO `dro` as a number, and that number in
// *value. Only an element of exactly that name counts (not OEMDRO2_1 for
// OEMDRO2, nor OEMDRO01 for OEMDRO1, nor one with attributes), with a plain
// decimal number between its tags, blanks around it allowed: optional sign,
// digits with a full stop, optional exponent ("500.", "0.5", "7.6e+003").
// Comments, CDATA sections, processing instructions and declarations are
// passed over. When the text holds several such entries, the last one that
// reads counts, as the host's table ends up with the last; an entry that does
// not read (a comma, text, a number beyond a double) is no entry.
bool savedUserDro(std::string_view xml, int dro, double *value);
