// The names the Windows backend refuses before anything opens them, since
// opening a pipe or mailslot connects to its server and a device may wait:
// names in the device namespace, and pipes and mailslots on any host. Text
// rules only (no Windows calls), for narrow and wide names alike.
#ifndef ZLTLANG_PLATFORM_WIN32_DEVICE_NAME_H
#define ZLTLANG_PLATFORM_WIN32_DEVICE_NAME_H

#include <stddef.h>

namespace device_name {

template <class Char>
int Separator(Char c) {
    return c == '\\' || c == '/';
}

template <class Char>
Char Upper(Char c) {
    return c >= 'a' && c <= 'z' ? static_cast<Char>(c - 'a' + 'A') : c;
}

// 1 when the component [begin, end) is word (upper case), ignoring ASCII case
// and the trailing dots and spaces that Windows drops from a component.
template <class Char>
int Is(const Char* begin, const Char* end, const char* word) {
    while (end > begin && (end[-1] == '.' || end[-1] == ' ')) --end;
    for (; begin < end && *word; ++begin, ++word)
        if (Upper(*begin) != static_cast<Char>(*word)) return 0;
    return begin == end && !*word;
}

// What follows the two separators of "\\HOST" or the "UNC" and separator of
// "\\?\UNC": a host, then a share. 1 when the share is
// "pipe" or "mailslot" (whatever the host: a name, localhost, an address, "."),
// or no share can be told (only dots and spaces), which the system may fold
// into what follows.
template <class Char>
int IsPipeOnHost(const Char* at) {
    while (Separator(*at)) ++at;
    while (*at && !Separator(*at)) ++at;  // the host
    for (;;) {
        while (Separator(*at)) ++at;
        if (!*at) return 0;
        const Char* begin = at;
        while (*at && !Separator(*at)) ++at;
        if (Is(begin, at, "PIPE") || Is(begin, at, "MAILSLOT")) return 1;
        if (!Is(begin, at, "")) return 0;  // a share of another name
    }
}

}  // namespace device_name

// 1 when name must not be opened: the device namespace (\\.\ or //./), the
// prefixes \\?\ and \??\ not followed by a drive (C:\) or by UNC and a separator, and a
// pipe or mailslot on any host (\\HOST\pipe\..., \\?\UNC\HOST\mailslot\...,
// either separator, any case).
template <class Char>
int IsDeviceName(const Char* name) {
    using device_name::Separator;
    using device_name::Upper;
    if (!name || !Separator(name[0])) return 0;
    int local = Separator(name[1]) && name[2] == '.';
    int raw = (Separator(name[1]) && name[2] == '?') || (name[1] == '?' && name[2] == '?');
    if (!local && !raw) return Separator(name[1]) && device_name::IsPipeOnHost(name + 2);
    if (!Separator(name[3]) && name[3] != 0) return Separator(name[1]) && device_name::IsPipeOnHost(name + 2);
    if (local || name[3] == 0) return 1;
    const Char* rest = name + 4;
    auto letter = [](Char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (letter(rest[0]) && rest[1] == ':' && Separator(rest[2])) return 0;
    if (Upper(rest[0]) == 'U' && Upper(rest[1]) == 'N' && Upper(rest[2]) == 'C' && Separator(rest[3]))
        return device_name::IsPipeOnHost(rest + 4);
    return 1;
}

#endif
