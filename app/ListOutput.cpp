/*
 * Sorts an output name by what it names, then opens a stream directly and a regular file through a
 * replacement, or in place when none can be made. FHeld keeps an existing list open meanwhile, and
 * FReplacing decides which descriptor takes the lines. Finish comes after the last write.
 */
#include "ListOutput.h"

#include <cerrno>

#include <unistd.h>

TOutputKind OutputKind(const std::string& name)
{
    struct stat info {};
    // A name that stat cannot examine counts as File, leaving the open to report the error.
    if (!IsUsableFileName(name) || ::stat(name.c_str(), &info) != 0)
        return TOutputKind::File;
    if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode))
        return TOutputKind::Stream;
    // A block device is somebody's disk; a socket takes no list.
    if (S_ISBLK(info.st_mode) || S_ISSOCK(info.st_mode))
        return TOutputKind::Refused;
    return TOutputKind::File;
}

bool TListOutput::Open(const std::string& name, const struct stat& playlist)
{
    switch (OutputKind(name)) {
    case TOutputKind::Refused: {
        struct stat info {};
        errno = ::stat(name.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) ? ENXIO : EINVAL;
        return false;
    }
    case TOutputKind::Stream:
        FHeld = OpenExclusiveForWriting(name, &playlist);
        return FHeld.Valid();
    case TOutputKind::File:
        break;
    }
    FHeld = OpenExclusiveForWriting(name, &playlist, TOutputOpen::ExistingAsItIs);
    // ENOENT only means there is no previous list to hold.
    if (!FHeld.Valid() && errno != ENOENT)
        return false;
    // The run takes a while to write its lines: the name is on disk before they end.
    switch (FReplacement.Open(name, TReplaceKeeps::Everything, TNameFlush::Ahead)) {
    case TAtomicOpen::Opened:
        FReplacing = true;
        return true;
    case TAtomicOpen::Refused:
        FHeld = TFileHandle();
        // Set after the handle is let go, since closing may change errno.
        errno = FReplacement.Error();
        return false;
    case TAtomicOpen::NoTemporary:
    case TAtomicOpen::HardLinked:
    case TAtomicOpen::OwnerNotKept:
        break;
    }
    if (!FHeld.Valid()) {
        FHeld = OpenExclusiveForWriting(name, &playlist);
        return FHeld.Valid();
    }
    // Emptied only once a replacement is ruled out, so earlier failures leave the list whole.
    if (::ftruncate(FHeld.Fd(), 0) != 0) {
        const int error = errno;
        FHeld = TFileHandle();
        errno = error;
        return false;
    }
    return true;
}

void TListOutput::Finish()
{
    if (FReplacing) {
        FReplacing = false;
        if (!FReplacement.Commit())
            throw InOutErrorFromErrno(FReplacement.Error());
    }
    // Let go after the commit, so the old list stays held until it is replaced.
    FHeld.Close();
}
