// printf directives in texts: which texts are format strings, and whether a
// translation converts the same arguments as its base text.
//
// A directive is %[n$][flags][width][.precision][size]conversion with the
// flags - + space # 0 ', widths and precisions as digits, * or *m$, the
// sizes hh h l ll L q j z t and the Windows ones I I32 I64 w, and the
// conversions d i o u x X e E f F g G a A c C s S p n; %% is a percent sign.
//
// Arguments are typed as printf reads them and as msgfmt --check compares
// them: l does not change a floating-point argument, L, ll and q are one
// size, and %lc, %ls are %C, %S. The Windows sizes I, I32, I64 and w keep
// their own types, which msgfmt cannot read.
#ifndef ZLTLANG_TOOLS_PRINTF_FORMAT_H
#define ZLTLANG_TOOLS_PRINTF_FORMAT_H

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace printf_format {

// How a table marks a text: decided from the base text, a format, not one.
enum class Mark { kAuto, kC, kNone };

struct Argument {
    std::string type;       // "int", "unsigned int", "double", "string", "l string", ...
    std::string directive;  // the first directive that converts it, "%5.2f"
};

struct Format {
    bool valid = false;
    std::string problem;              // when not valid
    size_t directives = 0;            // not counting %%
    size_t percents = 0;              // %% directives
    std::vector<Argument> arguments;  // argument 1, 2, ... in order
};

Format Parse(std::u16string_view text);

// Where the directives of text stand, %% included: [begin, end) each.
std::vector<std::pair<size_t, size_t>> Directives(std::u16string_view text);

// A valid format with at least one directive, %% included: "100%% done"
// is a format without arguments.
bool IsFormat(std::u16string_view text);

// Empty when translation takes the same arguments as base (a format): the
// same number, each of the same type, in the same order or reordered by
// %n$. Otherwise what differs.
std::string Mismatch(std::u16string_view base, std::u16string_view translation);

// False when base is marked as a format (kC) but is none; problem then says
// why it does not parse, or is empty when it parses without directives.
bool BaseFits(std::u16string_view base, Mark mark, std::string& problem);

// Empty when translation may stand for base under mark; otherwise why not.
// A format's translation must convert the same arguments (Mismatch); a
// translation of a text that is no format must convert none, since printf
// would read arguments that were never passed. Nothing is compared under
// kNone, nor for an empty translation.
std::string Problem(std::u16string_view base, std::u16string_view translation, Mark mark);

}  // namespace printf_format

#endif
