// The one way the game prints values into texts. Formats often come from the
// data tables, so they are never handed to printf: every conversion must be
// matched by an argument of its kind, in order, or it is printed as written.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

class FormatArg {
public:
    enum class Kind { Int, Int64, Double, Text };

    FormatArg(int value) : kind_(Kind::Int), int_(value) {}
    FormatArg(unsigned value) : kind_(Kind::Int64), int_(value) {}
    FormatArg(long value) : kind_(Kind::Int64), int_(value) {}
    FormatArg(long long value) : kind_(Kind::Int64), int_(value) {}
    FormatArg(unsigned long value) : kind_(Kind::Int64), int_(static_cast<std::int64_t>(value)) {}
    FormatArg(unsigned long long value)
        : kind_(Kind::Int64), int_(static_cast<std::int64_t>(value)) {}
    FormatArg(double value) : kind_(Kind::Double), double_(value) {}
    FormatArg(std::u16string_view value) : kind_(Kind::Text), text_(value) {}
    FormatArg(const std::u16string& value) : kind_(Kind::Text), text_(value) {}
    FormatArg(const char16_t* value)
        : kind_(Kind::Text), text_(value == nullptr ? std::u16string_view() : value) {}

    Kind kind() const { return kind_; }
    std::int64_t integer() const { return int_; }
    double real() const { return double_; }
    std::u16string_view text() const { return text_; }

private:
    Kind kind_;
    std::int64_t int_ = 0;
    double double_ = 0.0;
    std::u16string_view text_;
};

// Width and precision above this are cut to it.
inline constexpr int kFormatMaxWidth = 512;

// printf-style formatting of %d %i %u %o %x %X %c %s %S %f %F %e %E %g %G and %%,
// with flags, width, precision ("*" takes an int argument) and length
// modifiers; %ls and %S are texts. A conversion with no argument left, of the
// wrong kind, %n or anything unknown is copied to the result as written.
std::u16string FormatText(std::u16string_view format, std::initializer_list<FormatArg> args);
