/*
 * Runs the three stages of one payload's install in order (decode, make the folders, write) and
 * stops at the first failure, prefixing its error with the stage's name.
 */
#include "install_file.h"

#include "base64.h"
#include "paths.h"
#include "winfs.h"

Result installFile(std::string_view payloadB64, const std::string &mach3Folder,
                   const std::string &dest, WriteMode mode)
{
    Base64Result decoded = decodeBase64(payloadB64);
    if (!decoded.ok)
        return wrapError("base64", failure(decoded.message));

    Result r = makeDirAll(parentPath(dest));
    if (!r.ok)
        return wrapError("mkdir", r);

    r = writeWholeFile(mach3Folder, dest, decoded.bytes, mode);
    if (!r.ok)
        return wrapError("write", r);
    return success();
}
