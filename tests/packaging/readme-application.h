/* What the README's examples take from the application around them. */
#ifndef ZLTLANG_README_APPLICATION_H
#define ZLTLANG_README_APPLICATION_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

#include <ZLTlang.h>

/* The ids of the table's header (zltlang header). */
#define IDS_FILES 2000

/* This thread's context and a count to show. */
uint32_t application_context(void);
uint32_t application_count(void);
/* A menu item; AppendMenuW on Windows, a toolkit's call elsewhere. */
void add_menu_item(const ZLTchar* name, uint32_t languageId);

#ifdef __cplusplus
#include <string>
struct ApplicationMenu {
    void add(const std::u16string& name, uint32_t languageId);
};
extern ApplicationMenu menu;
#endif

#endif
