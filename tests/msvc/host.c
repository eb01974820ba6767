/* A host built the way an MSVC user builds one (cl or clang-cl, link or
 * lld-link, ZLTlang.lib), without the C runtime: its own entry point and
 * kernel32 only. It reads ZLTlang.ini and texts.mlg (the example catalogue)
 * from its own directory and checks texts of two languages through
 * GetLanguageStringW and GetLanguageStringA. Exit status 0 when every text
 * is as expected. */
#include <ZLTlang.h>

typedef void* Handle;
__declspec(dllimport) Handle __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(Handle file, const void* data, unsigned long size, unsigned long* written,
                                              void* overlapped);
__declspec(dllimport) unsigned long __stdcall GetModuleFileNameA(void* module, char* name, unsigned long size);
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned int status);

#define STD_OUTPUT ((unsigned long)-11)

typedef struct {
    uint32_t languageId;
    const char* what; /* for the messages */
    uint32_t stringId;
    const wchar_t* wide;
    const char* ansi; /* in the language's code page, 1252 for both */
} Expected;

static const Expected kExpected[] = {
    {0x0409, "English 100", 100, L"Open file\u2026", "Open file\x85"},
    {0x0409, "English 103", 103, L"Price: 5 \u20AC", "Price: 5 \x80"},
    {0x040C, "French 100", 100, L"Ouvrir le fichier\u2026", "Ouvrir le fichier\x85"},
    {0x040C, "French 103", 103, L"Prix\u00A0: 5 \u20AC", "Prix\xA0: 5 \x80"},
};

static unsigned long Length(const char* s) {
    unsigned long n = 0;
    while (s[n]) ++n;
    return n;
}

static void Say(const char* a, const char* b, const char* c) {
    const char* parts[3];
    int i;
    unsigned long written;
    parts[0] = a;
    parts[1] = b;
    parts[2] = c;
    for (i = 0; i < 3; ++i) WriteFile(GetStdHandle(STD_OUTPUT), parts[i], Length(parts[i]), &written, 0);
}

static int SameWide(const ZLTchar* a, const wchar_t* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

static int SameAnsi(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

/* The path of a file beside the program; 0 when it does not fit. */
static int Beside(const char* file, char* path, unsigned long size) {
    unsigned long n = GetModuleFileNameA(0, path, size), slash = 0, i;
    if (n == 0 || n >= size) return 0;
    for (i = 0; i < n; ++i)
        if (path[i] == '\\' || path[i] == '/') slash = i + 1;
    for (i = 0; file[i]; ++i) {
        if (slash + i + 1 >= size) return 0;
        path[slash + i] = file[i];
    }
    path[slash + i] = 0;
    return 1;
}

static unsigned int Run(void) {
    static char settings[1024], mlg[1024];
    static ZLTchar mlgWide[1024];
    static ZLTchar wide[256];
    static char ansi[256];
    unsigned int failures = 0, i;
    uint32_t index, active = 0;

    if (!Beside("ZLTlang.ini", settings, sizeof settings) || !Beside("texts.mlg", mlg, sizeof mlg)) {
        Say("the program's directory name is too long", "", "\n");
        return 1;
    }
    for (i = 0; mlg[i]; ++i) mlgWide[i] = (unsigned char)mlg[i]; /* the test directory is ASCII */
    mlgWide[i] = 0;

    index = InitializeZLTlagTls();
    if (index == ZLTLANG_NO_INDEX || !SetInitZLTlagIniFile(index, settings) || !SetMLGFile(index, mlgWide)) {
        Say("no context with ", settings, "\n");
        return 1;
    }
    for (i = 0; i < sizeof kExpected / sizeof kExpected[0]; ++i) {
        const Expected* e = &kExpected[i];
        if (!SetActiveLanguage(index, e->languageId) || !GetActiveLanguage(index, &active) || active != e->languageId) {
            Say(e->what, ": the language cannot be made active", "\n");
            ++failures;
            continue;
        }
        if (!GetLanguageStringW(index, e->stringId, wide, 255) || !SameWide(wide, e->wide)) {
            Say(e->what, ": wrong UTF-16 text", "\n");
            ++failures;
        }
        if (!GetLanguageStringA(index, e->stringId, ansi, (int)sizeof ansi) || !SameAnsi(ansi, e->ansi)) {
            Say(e->what, ": wrong ANSI text", "\n");
            ++failures;
        }
    }
    UnInitializeZLTlagTls(index);
    if (failures == 0) Say("English and French texts through W and A are as expected", "", "\n");
    return failures ? 1 : 0;
}

void __cdecl Start(void) { ExitProcess(Run()); }
