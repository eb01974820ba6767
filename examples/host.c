/* An application's use of ZLTlang: a few texts of the example catalogue in
 * every language, through GetLanguageStringW (printed as UTF-8) and
 * GetLanguageStringA (the bytes in the language's code page, in hex unless
 * they are plain ASCII).
 *
 * usage: host SETTINGS.ini TEXTS.mlg
 *
 * Switching languages rewrites DefaultLanguage in the settings file, so give
 * it a copy.
 */
#include <stdio.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "ZLTlang.h"

/* The languages the application offers, by language ID, and the ids of the
 * texts it shows. Text 1 is each language's own name for itself. */
static const uint32_t kLanguages[] = {0x0409, 0x040C, 0x0419, 0x0411};
static const uint32_t kTexts[] = {100, 101, 102, 103};
enum { kLanguageName = 1, kTextCapacity = 256 };

static void PutUtf8(unsigned long c) {
    if (c < 0x80) {
        putchar((int)c);
    } else if (c < 0x800) {
        putchar((int)(0xC0 | (c >> 6)));
        putchar((int)(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        putchar((int)(0xE0 | (c >> 12)));
        putchar((int)(0x80 | ((c >> 6) & 0x3F)));
        putchar((int)(0x80 | (c & 0x3F)));
    } else {
        putchar((int)(0xF0 | (c >> 18)));
        putchar((int)(0x80 | ((c >> 12) & 0x3F)));
        putchar((int)(0x80 | ((c >> 6) & 0x3F)));
        putchar((int)(0x80 | (c & 0x3F)));
    }
}

/* UTF-16 as UTF-8; an unpaired surrogate shows as U+FFFD. */
static void PrintWide(const ZLTchar* text) {
    size_t i;
    for (i = 0; text[i]; ++i) {
        unsigned long c = (unsigned long)text[i];
        if (c >= 0xD800 && c <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + ((unsigned long)text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        PutUtf8(c);
    }
}

static void PrintAnsi(const char* text) {
    const unsigned char* bytes = (const unsigned char*)text;
    size_t i;
    int plain = 1;
    for (i = 0; bytes[i]; ++i)
        if (bytes[i] < 0x20 || bytes[i] > 0x7E) plain = 0;
    if (plain) {
        printf("\"%s\"", text);
        return;
    }
    for (i = 0; bytes[i]; ++i) printf(i ? " %02X" : "%02X", bytes[i]);
}

/* The file name as the library takes it: UTF-16, from the ANSI code page on
 * Windows and from UTF-8 elsewhere. */
static int WideName(const char* name, ZLTchar* out, size_t capacity) {
#ifdef _WIN32
    return MultiByteToWideChar(CP_ACP, 0, name, -1, out, (int)capacity) > 0;
#else
    const unsigned char* s = (const unsigned char*)name;
    size_t n = 0;
    while (*s) {
        unsigned long c;
        int more;
        if (*s < 0x80) {
            c = *s;
            more = 0;
        } else if ((*s & 0xE0) == 0xC0) {
            c = *s & 0x1F;
            more = 1;
        } else if ((*s & 0xF0) == 0xE0) {
            c = *s & 0x0F;
            more = 2;
        } else if ((*s & 0xF8) == 0xF0) {
            c = *s & 0x07;
            more = 3;
        } else {
            return 0;
        }
        ++s;
        while (more-- > 0) {
            if ((*s & 0xC0) != 0x80) return 0;
            c = (c << 6) | (*s++ & 0x3F);
        }
        if (n + 3 > capacity) return 0;
        if (c >= 0x10000) {
            c -= 0x10000;
            out[n++] = (ZLTchar)(0xD800 + (c >> 10));
            out[n++] = (ZLTchar)(0xDC00 + (c & 0x3FF));
        } else {
            out[n++] = (ZLTchar)c;
        }
    }
    out[n] = 0;
    return 1;
#endif
}

/* The settings file's path taken in the working directory, on every system:
 * the library hands a relative path to the system's profile calls, which on
 * Windows look for a name without a directory in the Windows directory. */
static int FullPath(const char* name, char* out, size_t capacity) {
#ifdef _WIN32
    DWORD n = GetFullPathNameA(name, (DWORD)capacity, out, NULL);
    return n > 0 && n < capacity;
#else
    size_t used;
    if (name[0] == '/') {
        if (strlen(name) >= capacity) return 0;
        strcpy(out, name);
        return 1;
    }
    if (!getcwd(out, capacity)) return 0;
    used = strlen(out);
    return snprintf(out + used, capacity - used, "/%s", name) < (int)(capacity - used);
#endif
}

int main(int argc, char** argv) {
    static ZLTchar mlgName[4096];
    static char settings[4096];
    uint32_t index;
    size_t l, t;
    int status = 0;

    if (argc != 3) {
        fprintf(stderr, "usage: %s SETTINGS.ini TEXTS.mlg\n", argv[0]);
        return 2;
    }
    if (!FullPath(argv[1], settings, sizeof settings)) {
        fprintf(stderr, "%s: the path is too long\n", argv[1]);
        return 1;
    }
    if (!WideName(argv[2], mlgName, sizeof mlgName / sizeof mlgName[0])) {
        fprintf(stderr, "%s: the file name cannot be converted\n", argv[2]);
        return 1;
    }
    index = InitializeZLTlagTls();
    if (index == ZLTLANG_NO_INDEX) {
        fprintf(stderr, "no language context\n");
        return 1;
    }
    if (!SetInitZLTlagIniFile(index, settings)) {
        int32_t reason = 0;
        char key[64];
        GetLoadReason(index, &reason, NULL, NULL, key, sizeof key);
        fprintf(stderr, "%s: the settings file does not load (reason %d%s%s)\n", argv[1], (int)reason,
                key[0] ? ", missing: " : "", key);
        UnInitializeZLTlagTls(index);
        return 1;
    }
    SetMLGFile(index, mlgName);

    for (l = 0; l < sizeof kLanguages / sizeof kLanguages[0]; ++l) {
        ZLTchar wide[kTextCapacity];
        char ansi[2 * kTextCapacity];
        if (!SetActiveLanguage(index, kLanguages[l])) {
            printf("Language 0x%04X is not in the settings file\n", (unsigned)kLanguages[l]);
            status = 1;
            continue;
        }
        if (GetLanguageStringW(index, kLanguageName, wide, kTextCapacity - 1)) {
            PrintWide(wide);
        } else {
            printf("(no name)");
        }
        printf(" (language ID 0x%04X)\n", (unsigned)kLanguages[l]);
        for (t = 0; t < sizeof kTexts / sizeof kTexts[0]; ++t) {
            printf("  %u  W: ", (unsigned)kTexts[t]);
            if (GetLanguageStringW(index, kTexts[t], wide, kTextCapacity - 1)) {
                PrintWide(wide);
            } else {
                printf("(missing)");
                status = 1;
            }
            printf("\n       A: ");
            if (GetLanguageStringA(index, kTexts[t], ansi, (int)sizeof ansi)) {
                PrintAnsi(ansi);
            } else {
                printf("(missing)");
                status = 1;
            }
            printf("\n");
        }
    }
    UnInitializeZLTlagTls(index);
    return status;
}
