// The settings file as the library reads it: its sections and keys, and the
// limits of its values. The library and the tool's settings check read
// files by these.
#ifndef ZLTLANG_SUPPORT_SETTINGS_FORMAT_H
#define ZLTLANG_SUPPORT_SETTINGS_FORMAT_H

#include <stdint.h>

const unsigned kValueCapacity = 256;  // every settings value, terminator included
const char kMissing[] = "ERROR";      // the default of every read: a value equal to it counts as missing
const char kMainSection[] = "main";
const char kNumberLangsKey[] = "NumberLangs";
const char kDefaultLanguageKey[] = "DefaultLanguage";
const char kNameKey[] = "NAME";  // in each language's section (support/ascii.h names them)
const char kIdKey[] = "ID";
const char kCodePageKey[] = "ACP";
const char kPluralKey[] = "PLURAL";  // the language's Plural-Forms rule; optional
// PLURAL is read whole, up to 4 KiB; a value that fills this buffer may go on
// past it, and is taken as one that does not parse, never as a shorter rule.
const unsigned kPluralValueCapacity = 4096 + 2;
// A catalogue with more languages than language indexes exist (16 bits in
// MLG files) is refused.
const int32_t kMaxLanguages = 0x10000;

#endif
