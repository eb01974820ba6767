// Shared by the fuzz targets: a private scratch directory and a check that
// stops the run with a message.
#ifndef ZLTLANG_FUZZ_SUPPORT_H
#define ZLTLANG_FUZZ_SUPPORT_H

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

// Evaluates its condition in every build, unlike assert under NDEBUG, so conditions that do work,
// such as the fwrite and fclose in WriteFile, always run.
#define FUZZ_CHECK(condition)                                                             \
    do {                                                                                  \
        if (!(condition)) {                                                               \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            abort();                                                                      \
        }                                                                                 \
    } while (0)

// A directory of this process, in memory when /dev/shm exists, removed at exit.
inline const std::string& ScratchDir() {
    static const std::string dir = [] {
        namespace fs = std::filesystem;
        fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        // The process ID keeps parallel runs apart: process 42 gets zlt-fuzz-42.
        fs::path path = base / ("zlt-fuzz-" + std::to_string(getpid()));
        fs::create_directories(path);
        // Static because atexit takes a plain function, so the lambda cannot capture; built before
        // the handler is registered, it is destroyed only after the handler has run.
        static const std::string removed = path.string();
        atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removed, ignored);
        });
        return path.string();
    }();
    return dir;
}

inline void WriteFile(const std::string& file, const void* data, size_t size) {
    // Mode "wb" truncates, so a shorter input keeps no tail of the previous one.
    FILE* out = fopen(file.c_str(), "wb");
    FUZZ_CHECK(out != nullptr);
    // An empty vector's data() may be null, so size 0 skips fwrite.
    FUZZ_CHECK(size == 0 || fwrite(data, 1, size, out) == size);
    // Buffered bytes may reach the file only here, so a late write error shows up in fclose.
    FUZZ_CHECK(fclose(out) == 0);
}

inline std::string ReadFile(const std::string& file) {
    std::string text;
    // A file that does not open reads as an empty string, just like an empty file.
    if (FILE* in = fopen(file.c_str(), "rb")) {
        char chunk[4096];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, in)) > 0) text.append(chunk, n);
        fclose(in);
    }
    return text;
}

#endif
