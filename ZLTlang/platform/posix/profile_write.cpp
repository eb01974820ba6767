// Writing profile files. The file is found one path component at a time (a
// link in a sticky, world-writable directory is followed only when it belongs
// to the writer or to the directory's owner, and the link itself stays),
// opened once and read through that descriptor. A key that already holds the
// value leaves the file alone. Otherwise the result replaces it
// (profile_replace.cpp), or where no such replacement can be made (a
// directory without write permission, an owner, group, mode, attributes or
// links the replacement cannot have) is written in place through its
// descriptor (profile_inplace.cpp). Another writer replacing the file
// meanwhile makes the write start again. Refused with 0, besides what the
// edit itself refuses: a file that is not a regular file, a file without any
// write permission bit (even for root), a file the process's real user may
// not write, a file to create in a directory without one, files over 64 MiB,
// and a result larger than the process's file-size limit.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "files.h"
#include "profile.h"
#include "profile_files.h"

namespace {

int WriteOnce(const char* section, const char* key, const char* value, const char* path, IniLockWait* wait) {
    ProfileName file;
    if (!ProfileFindFile(path, &file)) return kRefused;
    ProfileOriginal original{-1, {nullptr, 0}, {}, {kNoJournal, 0}};
    int outcome = kRefused;
    if (file.exists) {
        if (!S_ISREG(file.status.st_mode)) {
            close(file.directory);
            return kRefused;
        }
        original.fd = openat(file.directory, file.name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (original.fd < 0) {
            outcome = errno == ELOOP || errno == ENOENT ? kRaced : kRefused;
            close(file.directory);
            return outcome;
        }
        // Written only when it has a write permission bit (for root too) and
        // the process's real user may write it, as a setuid host's user may.
        int locked = ProfileLock(original.fd, F_RDLCK, wait) == kLocked;
        int read = ProfileReadDescriptor(original.fd, &original.bytes, &original.status, &original.journal);
        if (locked) ProfileUnlock(original.fd);
        if (!read || !ProfileSameFile(original.status, file.status) ||
            (original.status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
            faccessat(file.directory, file.name, W_OK, 0) != 0) {
            // Another file took the name between the look and the opening.
            outcome = read && !ProfileSameFile(original.status, file.status) ? kRaced : kRefused;
            free(original.bytes.data);
            close(original.fd);
            close(file.directory);
            return outcome;
        }
    }
    IniBuffer updated;
    IniText text;  // a UTF-16LE file is edited as its text, and stays UTF-16LE
    if (!IniDecode(original.bytes.data, original.bytes.size, &text) ||
        (text.owned && !(IniIsUtf8(section) && IniIsUtf8(key) && IniIsUtf8(value)))) {
        outcome = kRefused;  // nor does a UTF-16LE file take what UTF-16 cannot hold
        // A journal left behind the contents is taken care of by a write.
    } else if (file.exists && original.journal.kind == kNoJournal &&
               IniHoldsValue(text.data, text.size, section, key, value)) {
        outcome = kWritten;  // as Windows does, the file is left alone
    } else if (IniEdit(text.data, text.size, section, key, value, &updated) && IniEncodeAs(text, &updated)) {
        int inPlace = 0;
        // A write past the file-size limit would end the process with SIGXFSZ.
        outcome = FitsFileSizeLimit(updated.size) ? ProfileReplace(file, original, updated, &inPlace) : kRefused;
        if (outcome == kRefused && inPlace && original.fd >= 0) outcome = ProfileRewriteInPlace(original, updated, wait);
        free(updated.data);
    }
    IniTextRelease(&text);
    free(original.bytes.data);
    if (original.fd >= 0) close(original.fd);
    close(file.directory);
    return outcome;
}

}  // namespace

int IniWrite(const char* section, const char* key, const char* value, const char* file, IniLockWait* wait) {
    if (!IniAcceptableEdit(section, key, value) || !file || !*file) return 0;
    // Another writer replaced the file meanwhile: apply the change to its result.
    for (int attempt = 0; attempt < 8; ++attempt) {
        int outcome = WriteOnce(section, key, value, file, wait);
        if (outcome != kRaced) return outcome;
    }
    return 0;
}
