// Sounds made from the lists in data/sounds: music written as notes and
// chords, effects from a few recipes, voices from a small vowel synthesiser,
// each as long as its line takes to read.
// All content is our own; the PCM is written as WAV and music and effects are
// encoded with oggenc, loop range in the LOOPSTART and LOOPLENGTH comments.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <future>
#include <map>
#include <stdexcept>

#include "tools/datagen/output.h"
#include "tools/datagen/scenario_data.h"
#include "tools/datagen/table_schema.h"

namespace fs = std::filesystem;

namespace {

// Every generator works at this rate: a time in seconds times kRate gives a sample index. For
// example, a 0.22 s syllable is int(0.22 * 22050) = 4851 samples, and the WAV header reports the
// same rate.
constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Pcm = std::vector<float>;

// The generator is a linear congruential one that wraps modulo 2^32 by unsigned arithmetic. Each
// new Noise starts from the same seed, so a burst or breath sounds alike on every run unless the
// caller reseeds `state`.
struct Noise {
    std::uint32_t state = 22222;
    float Next() {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits are divided by 2^23, which gives 0 up to just under 2; subtracting 1
        // leaves a sample in [-1, 1).
        return float(state >> 8) / float(1 << 23) - 1.0f;
    }
};

// The header is 44 bytes for mono 16-bit PCM. The lambdas write each field little-endian, lowest
// byte first, and the RIFF size is 36 header bytes plus the sample bytes.
std::string WavBytes(const Pcm& pcm) {
    std::string out;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 255));
    };
    auto u16 = [&](std::uint16_t v) {
        out.push_back(char(v & 255));
        out.push_back(char(v >> 8));
    };
    const std::uint32_t dataBytes = std::uint32_t(pcm.size() * 2);
    out += "RIFF";
    u32(36 + dataBytes);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    // Byte rate and block align follow from mono 16-bit audio: 22050 * 2 = 44100 bytes a second,
    // and 2 bytes per frame.
    u32(kRate * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(dataBytes);
    // Samples are clamped to [-1, 1] and scaled by 32000, which leaves a little headroom. A
    // negative value keeps its two's-complement bits through the unsigned cast, so -1.0 becomes
    // -32000 and is written as 33536.
    for (float s : pcm) u16(std::uint16_t(std::int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32000.0f))));
    return out;
}

// Scales the loudest sample to the given peak.
void Normalise(Pcm& pcm, float peak) {
    // The first pass finds the peak magnitude and the second scales every sample by it. An
    // all-silent buffer keeps `top` at 0 and is left untouched, so nothing is divided by zero.
    float top = 0;
    for (float s : pcm) top = std::max(top, std::fabs(s));
    if (top > 0)
        for (float& s : pcm) s *= peak / top;
}

// ---- Effects ----

// A short tone: sine with a touch of its octave, decaying.
void Tone(Pcm& pcm, double start, double length, double freq, double endFreq, float gain, double decay = 6.0) {
    // The tone is added into `pcm` starting at sample `from`, and the buffer grows to fit. The
    // frequency glides linearly from `freq` to `endFreq`, and phase is accumulated sample by
    // sample so the glide has no jumps.
    const int from = int(start * kRate), count = int(length * kRate);
    double phase = 0;
    if (std::size_t(from + count) > pcm.size()) pcm.resize(std::size_t(from + count));
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / count;
        const double f = freq + (endFreq - freq) * t;
        phase += 2 * kPi * f / kRate;
        // A 4 ms linear attack (about 88 samples) avoids a click. Decay uses t normalised to 0..1,
        // so decay 6 always ends near e^-6, about 0.25% of the peak, whatever the length.
        const double attack = std::min(1.0, i / (0.004 * kRate));
        const double env = attack * std::exp(-decay * t);
        pcm[std::size_t(from + i)] += float(gain * env * (std::sin(phase) + 0.3 * std::sin(2 * phase)));
    }
}

void NoiseBurst(Pcm& pcm, double start, double length, double cutFrom, double cutTo, float gain, bool swell) {
    // A fresh Noise is used on each call, so every burst gets the same noise sequence.
    Noise noise;
    const int from = int(start * kRate), count = int(length * kRate);
    if (std::size_t(from + count) > pcm.size()) pcm.resize(std::size_t(from + count));
    double low = 0;
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / count;
        const double cut = cutFrom + (cutTo - cutFrom) * t;
        // This is a one-pole low-pass whose cutoff slides from cutFrom to cutTo. For a 900 Hz
        // cutoff, k = 1 - exp(-2π·900/22050) ≈ 0.226: the smaller k, the duller the noise.
        const double k = 1 - std::exp(-2 * kPi * cut / kRate);
        low += k * (noise.Next() - low);
        // A swell rises and falls as a half sine; otherwise the burst decays as exp(-5t).
        const double env = swell ? std::sin(kPi * t) : std::exp(-5 * t);
        pcm[std::size_t(from + i)] += float(gain * env * low);
    }
}

// `pitch` is the base frequency in Hz, and the buffer is sized from `length` in seconds. For each
// layered recipe, a later tone's start plus its length adds up to at most the whole length; for
// example, fanfare's last step is 0.48 + 0.52.
Pcm Effect(const std::string& recipe, double pitch, double length, int id) {
    Pcm pcm(std::size_t(length * kRate), 0.0f);
    if (recipe == "blip") {
        Tone(pcm, 0, length, pitch, pitch, 0.8f, 7);
    } else if (recipe == "chime") {
        Tone(pcm, 0, length * 0.5, pitch, pitch, 0.7f, 4);
        // Chime adds a fifth above (ratio 1.5). Cancel drops to 0.75 and glides down to 0.7. Coin
        // steps up a fourth (4/3).
        Tone(pcm, length * 0.12, length * 0.88, pitch * 1.5, pitch * 1.5, 0.7f, 4);
    } else if (recipe == "cancel") {
        Tone(pcm, 0, length * 0.5, pitch, pitch, 0.7f, 4);
        Tone(pcm, length * 0.15, length * 0.85, pitch * 0.75, pitch * 0.7, 0.7f, 5);
    } else if (recipe == "pop") {
        Tone(pcm, 0, length, pitch * 2, pitch, 0.9f, 8);
    } else if (recipe == "whoosh") {
        NoiseBurst(pcm, 0, length, pitch, pitch * 4, 1.0f, true);
    } else if (recipe == "thud") {
        Tone(pcm, 0, length, pitch, pitch * 0.4, 1.0f, 5);
        NoiseBurst(pcm, 0, length * 0.4, 2000, 300, 0.5f, false);
    } else if (recipe == "coin") {
        Tone(pcm, 0, length * 0.3, pitch, pitch, 0.6f, 2);
        Tone(pcm, length * 0.1, length * 0.9, pitch * 4 / 3, pitch * 4 / 3, 0.7f, 4);
    } else if (recipe == "fanfare") {
        // The rising ratios 1, 1.25, 1.5 and 2 step through a major third and a fifth to the
        // octave. Each step starts 0.16 of the length after the previous one.
        const double steps[] = {1.0, 1.25, 1.5, 2.0};
        for (int k = 0; k < 4; ++k)
            Tone(pcm, length * 0.16 * k, length * (k == 3 ? 0.52 : 0.3), pitch * steps[k], pitch * steps[k], 0.6f, 3);
    } else if (recipe == "sad") {
        const double steps[] = {1.0, 0.94, 0.84, 0.75};
        for (int k = 0; k < 4; ++k)
            Tone(pcm, length * 0.2 * k, length * (k == 3 ? 0.4 : 0.3), pitch * steps[k], pitch * steps[k], 0.6f, 2);
    } else if (recipe == "sparkle") {
        Noise r;
        // The generator is seeded from the id, so sparkles differ from one sound to the next but
        // repeat across runs. Each of the six tones starts between 1 and 2 times the pitch
        // ((Next() + 1) * 0.5 lies in [0, 1)) and glides to twice the pitch.
        r.state = std::uint32_t(id) * 977u + 5u;
        for (int k = 0; k < 6; ++k)
            Tone(pcm, length * 0.1 * k, length * 0.4, pitch * (1 + 0.5 * (r.Next() + 1)), pitch * 2, 0.4f, 6);
    } else if (recipe == "step") {
        NoiseBurst(pcm, 0, length, 900, 300, 1.0f, false);
    } else {
        throw std::runtime_error("sound effect " + std::to_string(id) + ": unknown recipe \"" + recipe + "\"");
    }
    // Every recipe ends at the same peak, 0.8, so loudness is set only by the volume column in the
    // tables.
    Normalise(pcm, 0.8f);
    return pcm;
}

// ---- Music ----

// "C4", "F#5", "Bb3" to a frequency; -1 for a rest "-".
double NoteFrequency(const std::string& name, bool& ok) {
    ok = true;
    // A rest returns -1 with `ok` still true; callers skip notes whose frequency is not positive.
    if (name == "-") return -1;
    static const std::map<char, int> steps{{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
    // The size check guarantees that name[1] exists before the accidental is read.
    if (name.size() < 2 || !steps.count(name[0])) {
        ok = false;
        return 0;
    }
    int semitone = steps.at(name[0]);
    std::size_t i = 1;
    // An accidental only shifts the semitone, so "Cb4" gives semitone -1 and lands on B3 without
    // extra handling.
    if (name[i] == '#') ++semitone, ++i;
    else if (name[i] == 'b') --semitone, ++i;
    // Exactly one octave digit, 0 to 8, must close the name; "C10", "C#" and "H4" set `ok` false
    // and return 0.
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '8') {
        ok = false;
        return 0;
    }
    // The MIDI number is (octave + 1) * 12 + semitone, tuned so 69 is 440 Hz. For A4, (4 + 1) * 12
    // + 9 = 69 gives 440 Hz; C4 is 60, about 261.6 Hz.
    const int midi = (name[i] - '0' + 1) * 12 + semitone;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Words are split on single spaces only, and runs of spaces give no empty words. Tabs are not
// separators.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// Root, third and fifth of a chord name such as "Am", "F", "G7", "Dm".
std::vector<double> ChordTones(const std::string& name, bool& ok) {
    // An empty name uses '?' as its root, which NoteFrequency rejects through `ok`.
    std::string root(1, name.empty() ? '?' : name[0]);
    std::size_t i = 1;
    if (i < name.size() && (name[i] == '#' || name[i] == 'b')) root += name[i++];
    // Roots sit in octave 3. Anything after the root and an optional 'm' is ignored, so "G7"
    // yields a plain G major triad.
    const double base = NoteFrequency(root + "3", ok);
    const bool minor = i < name.size() && name[i] == 'm';
    // The third is 3 semitones up for minor and 4 for major, and the fifth is 7. For "Am" this
    // gives 220, about 261.6 and about 329.6 Hz.
    return {base, base * std::pow(2.0, (minor ? 3 : 4) / 12.0), base * std::pow(2.0, 7 / 12.0)};
}

struct Tune {
    int id = 0;
    double tempo = 100;
    // `loopBeat` is the beat at which the loop restarts, counted from 0.
    double loopBeat = 0;
    std::vector<std::string> chords;   // one a bar of four beats
    std::vector<std::pair<double, double>> melody;   // frequency (or -1), beats
    // `lead` is the shape name passed to AddVoice for the melody.
    std::string lead;
};

void AddVoice(Pcm& pcm, double start, double length, double freq, float gain, const std::string& shape,
              double release) {
    // The note sounds for `length` seconds plus `release` seconds of fade. Phase is kept in [0, 1)
    // as a fraction of a cycle, and any shape not named below plays as a sine with a
    // quarter-strength second harmonic.
    const int from = int(start * kRate), count = int((length + release) * kRate);
    if (std::size_t(from + count) > pcm.size()) pcm.resize(std::size_t(from + count));
    double phase = 0;
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / kRate;
        phase += freq / kRate;
        phase -= std::floor(phase);
        double wave = 0;
        if (shape == "square") wave = phase < 0.5 ? 0.6 : -0.6;
        else if (shape == "triangle") wave = 4 * std::fabs(phase - 0.5) - 1;
        else if (shape == "bell") wave = std::sin(2 * kPi * phase) * std::exp(-3 * t) + 0.3 * std::sin(6.28 * kPi * phase) * std::exp(-6 * t);
        else wave = std::sin(2 * kPi * phase) + 0.25 * std::sin(4 * kPi * phase);
        // A 10 ms attack rises first. After `length`, the tail falls linearly to zero at length +
        // release.
        const double attack = std::min(1.0, t / 0.01);
        const double tail = t > length ? std::max(0.0, 1 - (t - length) / release) : 1.0;
        pcm[std::size_t(from + i)] += float(gain * attack * tail * wave);
    }
}

Pcm Music(const Tune& tune, std::size_t& loopStart, std::size_t& loopLength) {
    // A beat lasts 60 / tempo seconds. At tempo 120 that is 0.5 s, so 8 chord bars (32 beats) make
    // 16 s, or 352800 samples.
    const double beat = 60.0 / tune.tempo;
    double melodyBeats = 0;
    for (const auto& note : tune.melody) melodyBeats += note.second;
    // The piece runs as long as the longer of the melody and the chords, at four beats per bar.
    const double beats = std::max(melodyBeats, 4.0 * double(tune.chords.size()));
    const std::size_t total = std::size_t(beats * beat * kRate);
    Pcm pcm(total, 0.0f);
    // Chords: a soft pad and a bass that walks root, fifth.
    for (std::size_t bar = 0; bar < tune.chords.size(); ++bar) {
        bool ok = true;
        // `ok` is ignored here because MakeSounds checks every chord before calling Music.
        const std::vector<double> tones = ChordTones(tune.chords[bar], ok);
        const double start = double(bar) * 4 * beat;
        for (double f : tones) AddVoice(pcm, start, 4 * beat, f, 0.07f, "sine", 0.05);
        for (int b = 0; b < 4; ++b)
            AddVoice(pcm, start + b * beat, beat * 0.8, tones[b % 2 == 0 ? 0 : 2] / 2, 0.16f, "triangle", 0.03);
        // A light tick on the off beats keeps time.
        for (int b = 0; b < 4; ++b) NoiseBurst(pcm, start + (b + 0.5) * beat, 0.05, 7000, 5000, 0.05f, false);
    }
    double at = 0;
    for (const auto& [freq, length] : tune.melody) {
        // Melody notes sound for 90% of their beats so repeated notes stay separate; rests only
        // advance `at`.
        if (freq > 0) AddVoice(pcm, at * beat, length * beat * 0.9, freq, 0.2f, tune.lead, 0.08);
        at += length;
    }
    pcm.resize(total);   // tails past the end would break the loop seam
    Normalise(pcm, 0.7f);
    // The loop runs from loopBeat to the end. At tempo 120, loopBeat 4 starts it at 44100 samples;
    // MakeSounds rejects loops shorter than one second.
    loopStart = std::size_t(tune.loopBeat * beat * kRate);
    loopLength = total - loopStart;
    return pcm;
}

// ---- Voices ----

struct Formants {
    double f1, f2;
};

// The first two formant frequencies are given in Hz. Any other character sets `ok` false.
Formants VowelFormants(char v, bool& ok) {
    ok = true;
    switch (v) {
        case 'a': return {730, 1090};
        case 'e': return {530, 1840};
        case 'i': return {300, 2200};
        case 'o': return {570, 840};
        case 'u': return {320, 900};
        default: ok = false; return {0, 0};
    }
}

// One resonator of the formant filter.
struct Resonator {
    // `y1` and `y2` are the last two outputs. Set does not clear them, so the filter rings on
    // smoothly when the vowel changes.
    double a1 = 0, a2 = 0, b0 = 0, y1 = 0, y2 = 0;
    void Set(double freq, double bandwidth) {
        // The pole radius r comes from the bandwidth and its angle from the centre frequency. For
        // a bandwidth of 90 Hz, r = exp(-π·90/22050) ≈ 0.987, and b0 = 1 - r keeps the output
        // level modest.
        const double r = std::exp(-kPi * bandwidth / kRate);
        a1 = 2 * r * std::cos(2 * kPi * freq / kRate);
        a2 = -r * r;
        b0 = 1 - r;
    }
    double Run(double x) {
        const double y = b0 * x + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// A voice lasts at least `seconds`: silence follows the spoken syllables.
Pcm Voice(const std::string& vowels, double pitch, double seconds) {
    // Each vowel is one syllable of 0.22 s (4851 samples).
    const double syllable = 0.22;
    Pcm pcm;
    Resonator r1, r2;
    double phase = 0;
    Noise breath;
    for (std::size_t k = 0; k < vowels.size(); ++k) {
        bool ok = true;
        const Formants f = VowelFormants(vowels[k], ok);
        r1.Set(f.f1, 90);
        r2.Set(f.f2, 120);
        const int count = int(syllable * kRate);
        for (int i = 0; i < count; ++i) {
            const double t = double(i) / count;
            // The pitch falls a little over the phrase, as speech does.
            const double p = pitch * (1.1 - 0.2 * double(k) / double(vowels.size())) * (1 + 0.02 * std::sin(t * 12));
            // The source is an impulse train: one pulse each time the phase passes 1, plus faint
            // breath noise.
            phase += p / kRate;
            double source = 0;
            if (phase >= 1) {
                phase -= 1;
                source = 1;
            }
            source += 0.02 * breath.Next();
            // The envelope reaches zero when t reaches 1/1.15, so the last 13% or so of each
            // syllable is silent and the syllables stay apart.
            const double env = std::sin(kPi * std::min(1.0, t * 1.15));
            pcm.push_back(float(env * (r1.Run(source) + 0.6 * r2.Run(source))));
        }
    }
    // A tenth of a second of silence follows the last syllable. Normalising before the final
    // padding changes nothing, since the padding is silence. For example, "aiu" gives 3 * 4851 +
    // 2205 = 16758 samples, about 0.76 s; a reading time of 2.4 s pads it to 52920.
    pcm.resize(pcm.size() + std::size_t(0.1 * kRate), 0.0f);
    Normalise(pcm, 0.8f);
    pcm.resize(std::max(pcm.size(), std::size_t(seconds * kRate)), 0.0f);
    return pcm;
}

// A talk line advances when its voice ends, so a voice must last as long as
// its line takes a new player to read. The rule: one second to find the
// line, then a fifteenth of a second a character (a wide character, as in
// Japanese and Chinese, counts two: it says about as much as two letters),
// "<br>" not counted. The longest of the line's four languages sets the time.
double ReadingSeconds(const std::vector<std::string>& texts) {
    double longest = 0;
    // `text` is a copy, so removing "<br>" leaves the caller's strings unchanged. With no texts,
    // the result is 0 and the voice keeps its own length.
    for (std::string text : texts) {
        for (std::size_t at; (at = text.find("<br>")) != std::string::npos;) text.erase(at, 4);
        std::u16string wide;
        Utf8ToUtf16(text, wide);
        int weight = 0;
        // Code units from 0x1100 up count two, which includes each half of a surrogate pair. For
        // example, "Hello<br>there" weighs 10 and needs 1 + 10/15 ≈ 1.67 s, while 12 kana weigh 24
        // and need 2.6 s.
        for (char16_t unit : wide) weight += unit >= 0x1100 ? 2 : 1;
        longest = std::max(longest, 1.0 + weight / 15.0);
    }
    return longest;
}

// The four texts a voice file speaks, found by its name: an event line's
// voice "voice/event/voEEEEE_LLLL.wav", a material's first-find line
// "voice/material_1/voMMMMM_1.wav" or its name "voice/material_2/voMMMMM_2.wav".
// A voice of no line (the options' sample) is found with no texts; false,
// with `missing` said, for an event line or material the tables lack.
struct SpokenLines {
    std::map<std::pair<int, int>, std::vector<std::string>> events;
    std::map<int, TableRow> materials;
    const TableSchema* materialTable = nullptr;

    bool Find(const std::string& file, std::vector<std::string>& texts, std::string& missing) const {
        int a = 0, b = 0;
        char tail = 0;
        // A count of 3 with `tail` set to 'v' means the scan matched all the way up to the 'v' of
        // ".wav". %5d and %4d read at most 5 and 4 digits.
        if (std::sscanf(file.c_str(), "voice/event/vo%5d_%4d.wa%c", &a, &b, &tail) == 3 && tail == 'v') {
            const auto found = events.find({a, b});
            if (found == events.end()) {
                missing = "event " + std::to_string(a) + " has no line " + std::to_string(b);
                return false;
            }
            texts = found->second;
            return true;
        }
        for (int which : {1, 2}) {
            // `which` picks both the folder and suffix in the pattern and the UnitMaterial text
            // column list used below. `materialTable` must be set before a material voice is
            // looked up.
            const std::string pattern = "voice/material_" + std::to_string(which) + "/vo%5d_" + std::to_string(which) + ".wa%c";
            if (std::sscanf(file.c_str(), pattern.c_str(), &a, &tail) != 2 || tail != 'v') continue;
            const auto found = materials.find(a);
            if (found == materials.end()) {
                missing = "no UnitMaterial row " + std::to_string(a);
                return false;
            }
            texts.clear();
            for (int column : materialTable->texts[std::size_t(which)]) texts.push_back(found->second.fields[std::size_t(column)]);
            return true;
        }
        // A name that matches no pattern is a voice with no line, so it is found with an empty
        // text list.
        texts.clear();
        return true;
    }
};

// ---- Encoding ----

struct Job {
    fs::path wav, ogg;
    // The loop points are in samples; `serial` is the Ogg stream serial passed to oggenc.
    std::size_t loopStart = 0, loopLength = 0;
    int serial = 0;
};

void Encode(const std::vector<Job>& jobs) {
    std::vector<std::future<void>> running;
    for (const Job& job : jobs) {
        // Every job starts at once on its own thread. The job is captured by value, so a task does
        // not depend on the vector.
        running.push_back(std::async(std::launch::async, [job] {
            // A fixed stream serial keeps the files the same from build to build.
            RunTool("oggenc -Q -q 3 -s " + std::to_string(job.serial) + " -c LOOPSTART=" +
                    std::to_string(job.loopStart) + " -c LOOPLENGTH=" + std::to_string(job.loopLength) + " -o " +
                    Quote(job.ogg) + " " + Quote(job.wav) + " 2>&1");
        }));
    }
    std::string failure;
    // Every task is waited on before anything is thrown, so no encoder is still running when
    // MakeSounds returns. Only the first failure in job order is reported.
    for (auto& r : running) {
        try {
            r.get();
        } catch (const std::exception& e) {
            if (failure.empty()) failure = e.what();
        }
    }
    if (!failure.empty()) throw std::runtime_error(failure);
}

// The prefix is "file:line: ", using the row's own file when it has one and the list's path
// otherwise.
std::string Where(const fs::path& list, const TableRow& row) { return (row.file.empty() ? list.string() : row.file) + ":" + std::to_string(row.line) + ": "; }

}  // namespace

void MakeSounds(Output& out) {
    std::vector<Job> jobs;
    auto queue = [&](const Pcm& pcm, const std::string& relative, std::size_t loopStart, std::size_t loopLength) {
        Job job;
        // The index suffix keeps two outputs that share a stem from overwriting each other's
        // scratch WAV. The WAV is written at once, so Encode only reads files.
        job.wav = out.scratch / (fs::path(relative).stem().string() + "_" + std::to_string(jobs.size()) + ".wav");
        std::ofstream(job.wav, std::ios::binary) << WavBytes(pcm);
        job.ogg = out.GamePath(relative);
        job.loopStart = loopStart;
        job.loopLength = loopLength;
        // Serials start at 1001 and follow queue order, so a given list always gives the same
        // serials.
        job.serial = int(jobs.size()) + 1001;
        jobs.push_back(job);
    };

    const fs::path effects = out.data / "sounds" / "effects.tsv";
    // The columns are kind, id, recipe, pitch, length in ms, volume and name.
    for (const TableRow& row : ReadListSource(effects, 7)) {
        const std::string& kind = row.fields[0];
        const int id = ListInt(effects, row, 1);
        const double pitch = ListNumber(effects, row, 3), ms = ListNumber(effects, row, 4);
        const int volume = ListInt(effects, row, 5);
        if (ms < 10 || ms > 10000) throw std::runtime_error(Where(effects, row) + "length must be 10..10000 ms");
        const Pcm pcm = Effect(row.fields[2], pitch, ms / 1000, id);
        const std::string name = row.fields[6];
        if (kind == "se") {
            if (id < 1 || id >= 120) throw std::runtime_error(Where(effects, row) + "sound effects are 1..119");
            // Effects loop over their whole length, from sample 0 to the end.
            queue(pcm, Numbered("resource/se/se%03d.ogg", id), 0, pcm.size());
            out.tables["SoundSe"].push_back(
                {{std::to_string(id), "0", "0", "0", "0", "0", "0", "0", std::to_string(volume), name}, 0});
        } else if (kind == "me") {
            if (id < 1 || id >= 15) throw std::runtime_error(Where(effects, row) + "music effects are 1..14");
            queue(pcm, Numbered("resource/me/me%03d.ogg", id), 0, pcm.size());
            out.tables["SoundMe"].push_back({{std::to_string(id), "0", "0", "0", "0", "0", "0", "0", "0", "0",
                                              std::to_string(volume), name},
                                             0});
        } else {
            throw std::runtime_error(Where(effects, row) + "the kind is se or me, not \"" + kind + "\"");
        }
    }

    const fs::path music = out.data / "sounds" / "music.tsv";
    // The columns are id, tempo, loop beat, chords, melody, lead shape, volume and name.
    for (const TableRow& row : ReadListSource(music, 8)) {
        Tune tune;
        tune.id = ListInt(music, row, 0);
        tune.tempo = ListNumber(music, row, 1);
        tune.loopBeat = ListNumber(music, row, 2);
        tune.chords = Words(row.fields[3]);
        tune.lead = row.fields[5];
        const int volume = ListInt(music, row, 6);
        if (tune.id < 1 || tune.id >= 150) throw std::runtime_error(Where(music, row) + "music ids are 1..149");
        if (tune.tempo < 30 || tune.tempo > 300) throw std::runtime_error(Where(music, row) + "tempo must be 30..300");
        for (const std::string& chord : tune.chords) {
            bool ok = true;
            ChordTones(chord, ok);
            if (!ok) throw std::runtime_error(Where(music, row) + "\"" + chord + "\" is not a chord");
        }
        // Melody words are "note:beats", and beats default to 1. For example, "E4:2" is about
        // 329.6 Hz for 2 beats, and "-:1" is a one-beat rest.
        for (const std::string& word : Words(row.fields[4])) {
            const std::size_t colon = word.find(':');
            bool ok = true;
            const double freq = NoteFrequency(word.substr(0, colon), ok);
            double beats = 1;
            if (ok && colon != std::string::npos) {
                try {
                    beats = std::stod(word.substr(colon + 1));
                } catch (...) {
                    ok = false;
                }
            }
            if (!ok || beats <= 0) throw std::runtime_error(Where(music, row) + "\"" + word + "\" is not a note");
            tune.melody.emplace_back(freq, beats);
        }
        std::size_t loopStart = 0, loopLength = 0;
        const Pcm pcm = Music(tune, loopStart, loopLength);
        // The loop must last at least a second, that is 22050 samples.
        if (loopLength < std::size_t(kRate)) throw std::runtime_error(Where(music, row) + "the loop is too short");
        queue(pcm, Numbered("bgm/bgm%03d.ogg", tune.id), loopStart, loopLength);
        out.tables["SoundBgm"].push_back({{std::to_string(tune.id), "0", "0", "0", "0", "0", "0", "0", "0", "0", "0",
                                           "0", std::to_string(volume), row.fields[7]},
                                          0});
    }

    SpokenLines spoken;
    spoken.events = EventLineTexts(out);
    spoken.materialTable = FindTable("UnitMaterial");
    // Rows are keyed by their first field. A later row with the same id replaces an earlier one.
    for (TableRow& row : ReadTableSources(SourceParts(out.data / "tables", "UnitMaterial"), *spoken.materialTable))
        spoken.materials[std::stoi(row.fields[0])] = std::move(row);
    const fs::path voices = out.data / "sounds" / "voices.tsv";
    // The columns are file, vowels and pitch.
    for (const TableRow& row : ReadListSource(voices, 3)) {
        const std::string& vowels = row.fields[1];
        for (char v : vowels) {
            bool ok = true;
            VowelFormants(v, ok);
            if (!ok) throw std::runtime_error(Where(voices, row) + "vowels are a, e, i, o and u");
        }
        if (vowels.empty()) throw std::runtime_error(Where(voices, row) + "a voice needs vowels");
        std::vector<std::string> texts;
        std::string missing;
        if (!spoken.Find(row.fields[0], texts, missing))
            throw std::runtime_error(Where(voices, row) + "no line speaks this voice: " + missing);
        // Voices are saved directly as WAV, unencoded, and last at least as long as their longest
        // text takes to read.
        out.SaveBytes(row.fields[0], WavBytes(Voice(vowels, ListNumber(voices, row, 2), ReadingSeconds(texts))));
    }
    // Encoding runs last, once every scratch WAV has been written.
    Encode(jobs);
}
