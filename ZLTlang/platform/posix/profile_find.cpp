// Finding a profile file: the path is walked one name at a time, so that each
// link is judged before it is followed.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "platform/platform.h"
#include "profile_files.h"

namespace {

// As many links as the kernel follows in one lookup.
const int kMaxLinks = 40;

// The kernel's rule for links in sticky, world-writable directories (as with
// fs.protected_symlinks set, which is applied whatever the setting): such a
// link is followed only when it belongs to this process's user or to the
// directory's owner.
int MayFollow(const struct stat& link, const struct stat& directory) {
    if (link.st_uid == geteuid()) return 1;
    if (!(directory.st_mode & S_ISVTX) || !(directory.st_mode & S_IWOTH)) return 1;
    return link.st_uid == directory.st_uid;
}

}  // namespace

int ProfileSameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

int ProfileUnchanged(const struct stat& a, const struct stat& b) {
    return ProfileSameFile(a, b) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

int ProfileFindFile(const char* path, ProfileName* found) {
    char rest[PATH_MAX];
    char joined[PATH_MAX];
    size_t length = strlen(path);
    if (length == 0 || length >= sizeof rest) return 0;
    memcpy(rest, path, length + 1);
    int directory = open(rest[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) return 0;
    size_t at = 0;
    int links = 0;
    for (;;) {
        while (rest[at] == '/') ++at;
        size_t end = at;
        while (rest[end] && rest[end] != '/') ++end;
        size_t next = end;
        while (rest[next] == '/') ++next;
        // No name at all, a name too long, or a last name followed by '/'.
        if (end == at || end - at > NAME_MAX || (rest[next] == 0 && next != end)) break;
        int last = rest[next] == 0;
        char name[NAME_MAX + 1];
        memcpy(name, rest + at, end - at);
        name[end - at] = 0;

        struct stat status;
        if (fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (!last || errno != ENOENT || links > 0) break;
            found->directory = directory;
            memcpy(found->name, name, end - at + 1);
            found->exists = 0;
            return 1;
        }
        if (S_ISLNK(status.st_mode)) {
            struct stat parent;
            if (++links > kMaxLinks || fstat(directory, &parent) != 0 || !MayFollow(status, parent)) break;
            char target[PATH_MAX];
            ssize_t got = readlinkat(directory, name, target, sizeof target);
            if (got <= 0 || size_t(got) >= sizeof target) break;
            target[got] = 0;
            // The link's text takes the place of its name in what is left.
            int written = snprintf(joined, sizeof joined, "%s%s%s", target, last ? "" : "/", rest + next);
            if (written < 0 || size_t(written) >= sizeof joined) break;
            memcpy(rest, joined, size_t(written) + 1);
            at = 0;
            if (target[0] == '/') {
                close(directory);
                directory = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
                if (directory < 0) return 0;
            }
            continue;
        }
        if (last) {
            found->directory = directory;
            memcpy(found->name, name, end - at + 1);
            found->exists = 1;
            found->status = status;
            return 1;
        }
        int child = openat(directory, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(directory);
        if (child < 0) return 0;
        directory = child;
        at = next;
    }
    close(directory);
    return 0;
}

// Joined, not resolved: links are judged at each access, as for any path.
int PlatformProfilePathForAll(const char* file, char* out, unsigned capacity) {
    const size_t length = strlen(file);
    if (file[0] == '/' || length == 0) {
        if (length >= capacity) return 0;
        memcpy(out, file, length + 1);
        return 1;
    }
    char directory[PATH_MAX];
    if (!getcwd(directory, sizeof directory) || directory[0] != '/') return 0;
    const size_t directoryLength = strlen(directory);
    const int slash = directoryLength > 0 && directory[directoryLength - 1] != '/';
    int written = snprintf(out, capacity, "%s%s%s", directory, slash ? "/" : "", file);
    return written > 0 && static_cast<unsigned>(written) < capacity;
}
