// Device telemetry as the plug-in takes it: bytes through the line assembler,
// every completed line through extractVoltage.
#include "line_reader.h"
#include "voltage.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    LineAssembler a{};
    char line[lineBufSize];
    for (size_t i = 0; i < size; ++i) {
        int n = assembleByte(a, static_cast<char>(data[i]), line, sizeof line);
        if (n > maxLineLen || a.rpos < 0 || a.rpos > maxLineLen)
            abort();
        if (n == 0)
            continue;
        if (strlen(line) > static_cast<size_t>(n))
            abort();
        double v = extractVoltage(line);
        // Never NaN; a line without the marker is -1; a reading of 0 or more
        // only comes from a line that has the marker.
        if (std::isnan(v))
            abort();
        if (!strstr(line, "V:") && v != -1.0)
            abort();
    }
    return 0;
}
