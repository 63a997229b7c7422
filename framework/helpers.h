// Small text, curve and random helpers shared by the whole game.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "kit/kit.h"

// Splits on a non-empty delimiter; a trailing delimiter gives no empty last piece.
std::vector<std::u16string> SplitText(std::u16string text, std::u16string delimiter);
// Splits a cell on "<br>" into count lines, missing lines reading "-".
void SplitBr(std::u16string text, std::u16string* lines, int count);
void ReplaceAll(std::u16string& text, const std::u16string& pattern, const char16_t* replacement);
// A name the player has not discovered yet: one "?" per two characters.
std::u16string MaskName(std::u16string name);

// A pulse 0 -> 1 -> 0 over the period.
double TriangleCurve(int a, int period);
double TriangleCurve(double a, int period);
// Eases the value towards the target by a fraction and at least one unit.
void Approach(int* value, int target, double divisor);
void Approach(double* value, double target, double divisor);

void ApplyBlendMode(int mode, double parameter);
void ApplyBrightness(double r, double g, double b);
void ReleaseImageHandle(KitImageHandle* handle);
// What a picture or sound load gave, to keep: a load failed only for want of
// file handles says nothing of its file, so it is 0 (not loaded), asked for
// again once handles are free; a true failure stays -1.
int KeptLoad(int handle);

int PickRandomInt(std::vector<int>& list, bool remove);
std::u16string PickRandomText(std::vector<std::u16string>& list, bool remove);

// A block of text lines split on "<br>", as the choice dialogs show them.
struct LineBlock {
    std::vector<std::u16string> lines;
    std::u16string source;
    std::uint8_t changed = 0;
    void SplitLines(const std::u16string& text);
};

// UTF-16 <-> UTF-8 for the output channel and the host's file names.
std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);
