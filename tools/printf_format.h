// printf directives in texts: which texts are format strings, and whether a
// translation converts the same arguments as its base text.
//
// A directive is %[n$][flags][width][.precision][size]conversion with the
// flags - + space # 0 ', widths and precisions as digits, * or *m$, the
// sizes hh h l ll L q j z t and the Windows ones I I32 I64 w, and the
// conversions d i o u x X e E f F g G a A c C s S p n; %% is a percent sign.
#ifndef ZLTLANG_TOOLS_PRINTF_FORMAT_H
#define ZLTLANG_TOOLS_PRINTF_FORMAT_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace printf_format {

struct Argument {
    std::string type;       // "int", "unsigned int", "double", "string", "l string", ...
    std::string directive;  // the first directive that converts it, "%5.2f"
};

struct Format {
    bool valid = false;
    std::string problem;              // when not valid
    size_t directives = 0;            // not counting %%
    std::vector<Argument> arguments;  // argument 1, 2, ... in order
};

Format Parse(std::u16string_view text);

// A valid format with at least one directive.
bool IsFormat(std::u16string_view text);

// Empty when translation takes the same arguments as base (a format): the
// same number, each of the same type, in the same order or reordered by
// %n$. Otherwise what differs.
std::string Mismatch(std::u16string_view base, std::u16string_view translation);

}  // namespace printf_format

#endif
