// Naming the MLG file of a context and fetching texts by id.
#ifndef ZLTLANG_LOOKUP_H
#define ZLTLANG_LOOKUP_H

#include <stdint.h>

struct StringEntry;

// -1, 0 or 1: the sought id against the entry's id, as unsigned numbers.
int CompareIdToEntry(const uint32_t* sought, const StringEntry* entry);

#endif
