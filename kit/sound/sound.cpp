// Sound handles over one SDL audio device with our own callback mixer.
// Without a device (none present, or SDL's dummy driver, or headless) the
// same mixer moves the voices on by the kit's clock, so positions still
// advance and one-shot sounds still end.
#include "kit/sound/audio_decode.h"
#include "kit/sound/audio_stream.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "kit/sound/mixer.h"
#include "kit/sound/sound_internal.h"

#include <algorithm>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace kit {
namespace {

using audio::kMixRate;

struct SoundState {
    std::vector<float> pcm;        // interleaved stereo at the mix rate
    std::int64_t frames = 0;       // at the mix rate
    int sourceRate = kMixRate;
    std::int64_t loopStart = 0;    // at the mix rate
    std::int64_t loopEnd = 0;
    std::vector<mixer::Voice> voices;
    int current = 0;               // the buffer the position calls refer to
    float gain = 1.0f;
    // A long sound decodes as it plays, into the stream's own buffer.
    std::unique_ptr<audio::AudioStream> stream;
    std::string name;
    bool damageReported = false;

    const float* Samples() const { return stream ? stream->Samples() : pcm.data(); }
    mixer::Clip Clip() const { return {Samples(), frames, loopStart, loopEnd}; }
};

// Sounds at least this long (in source seconds) are decoded as they play.
constexpr std::int64_t kStreamedSeconds = 5;

// Decodes what the playing voices of a streamed sound read in the next
// `frames` frames: a voice reads ahead of its position, or from the loop's
// start, which comes before it.
void FeedStream(SoundState& s, std::int64_t frames) {
    if (!s.stream) return;
    std::int64_t need = 0;
    for (const mixer::Voice& v : s.voices)
        if (v.playing) need = std::max(need, std::max<std::int64_t>(v.position, 0) + frames);
    if (need <= s.stream->Ready()) return;
    s.stream->DecodeTo(need);
    if (s.stream->Damaged() && !s.damageReported) {
        s.damageReported = true;
        std::fprintf(stderr, "kit: sound \"%s\" is damaged after %.1f s; the rest of it plays silent\n",
                     s.name.c_str(), double(s.stream->Ready()) / kMixRate);
    }
}

struct AudioState {
    bool initTried = false;
    bool subsystem = false;
    SDL_AudioDeviceID device = 0;
    std::vector<SoundState*> sounds;   // read by the callback under the device lock
    bool clockStarted = false;
    int lastClockMs = 0;
};

AudioState g;

void AudioCallback(void*, Uint8* stream, int len) {
    NameThreadWork("mixing sound");
    auto* out = reinterpret_cast<float*>(stream);
    std::int64_t frames = len / int(sizeof(float) * 2);
    std::memset(stream, 0, size_t(len));
    for (SoundState* s : g.sounds) {
        FeedStream(*s, frames);
        mixer::Clip clip = s->Clip();
        for (mixer::Voice& v : s->voices) mixer::MixVoice(clip, v, out, frames);
    }
    mixer::ClampBuffer(out, frames * 2);
}

// Holds the device lock while sound state changes.
class AudioLock {
public:
    AudioLock() : device_(g.device) {
        if (device_) SDL_LockAudioDevice(device_);
    }
    ~AudioLock() {
        if (device_) SDL_UnlockAudioDevice(device_);
    }
    AudioLock(const AudioLock&) = delete;
    AudioLock& operator=(const AudioLock&) = delete;

private:
    SDL_AudioDeviceID device_;
};

void CloseAudio() {
    if (g.device) SDL_CloseAudioDevice(g.device);
    g.device = 0;
    if (g.subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g.subsystem = false;
    g.initTried = false;
    g.clockStarted = false;
}

bool UsesDevice() {
    if (KitIsHeadless()) return false;
    const char* driver = SDL_GetCurrentAudioDriver();
    return driver && std::strcmp(driver, "dummy") != 0;
}

// ALSA prints its own lines for every configuration it tries when there is
// no sound card; the game reports the outcome in one line of its own instead.
// SDL loads libasound itself, so it is reached by name, not linked.
void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsaMessages() {
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(IgnoreAlsaMessage);
    dlclose(alsa);
}

// Opens the device on first use; failure leaves the clock-driven path.
void EnsureAudio() {
    if (g.initTried) return;
    g.initTried = true;
    AtShutDown(CloseAudio);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "kit: no audio (%s); sounds play silently\n", SDL_GetError());
        return;
    }
    g.subsystem = true;
    if (!UsesDevice()) return;
    SDL_AudioSpec want{};
    want.freq = kMixRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = AudioCallback;
    SDL_AudioSpec have{};
    QuietAlsaMessages();
    g.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!g.device) {
        std::fprintf(stderr, "galvorne: no sound device could be opened (%s); the game plays without sound\n",
                     SDL_GetError());
        return;
    }
    SDL_PauseAudioDevice(g.device, 0);
}

// Without a device, moves every playing voice on by the time since the last
// call, so that the game sees positions advance and one-shot sounds end.
void CatchUpWithClock() {
    if (g.device) return;
    int now = KitNowMilliseconds();
    if (!g.clockStarted) {
        g.clockStarted = true;
        g.lastClockMs = now;
        return;
    }
    std::int64_t elapsed = std::int64_t(now) - g.lastClockMs;
    g.lastClockMs = now;
    if (elapsed <= 0) return;
    std::int64_t frames = elapsed * kMixRate / 1000;
    for (SoundState* s : g.sounds) {
        // Decoded as a device would have played it, a frame's worth at a time.
        FeedStream(*s, frames);
        mixer::Clip clip = s->Clip();
        for (mixer::Voice& v : s->voices) mixer::MixVoice(clip, v, nullptr, frames);
    }
}

struct SoundObject : HandleObject {
    std::unique_ptr<SoundState> state;
    ~SoundObject() override {
        AudioLock lock;
        auto it = std::find(g.sounds.begin(), g.sounds.end(), state.get());
        if (it != g.sounds.end()) g.sounds.erase(it);
    }
};

// The sound behind a handle, with the clock-driven voices brought up to now.
SoundState* Find(KitSoundHandle h) {
    auto* obj = Lookup<SoundObject>(h, HandleKind::Sound);
    if (!obj) return nullptr;
    CatchUpWithClock();
    return obj->state.get();
}

// The largest sound file read: well above the longest sound the mixer takes
// (15 minutes of 48 kHz stereo WAV is 173 MB; the game's music is Ogg of a
// few MB).
constexpr std::uint64_t kMostSoundFileBytes = std::uint64_t{256} << 20;

void ReportLoadFailure(const char16_t* path, const std::string& why) {
    // Each file is named once: the game asks again for what it lacks.
    static std::set<std::u16string> reported;
    if (path && !reported.insert(path).second) return;
    std::fprintf(stderr, "kit: sound \"%s\" not loaded: %s\n",
                 path ? Utf16ToUtf8(path).c_str() : "(null)", why.c_str());
}

// The loop range from a file's loop comments (in source frames, -1 when
// absent), at the mix rate; the whole sound when it makes no sense.
void SetLoopRange(SoundState& state, std::int64_t loopStart, std::int64_t loopLength, std::int64_t sourceFrames,
                  int rate) {
    state.loopStart = 0;
    state.loopEnd = state.frames;
    if (loopStart < 0 || loopStart >= sourceFrames) return;
    const std::int64_t end = loopLength > 0 ? loopStart + loopLength : sourceFrames;
    state.loopStart = audio::ConvertFrames(loopStart, rate, kMixRate);
    state.loopEnd = std::min(state.frames, audio::ConvertFrames(std::min(end, sourceFrames), rate, kMixRate));
    if (state.loopStart >= state.loopEnd) {
        state.loopStart = 0;
        state.loopEnd = state.frames;
    }
}

// A sound's samples at the mix rate and its loop range, without a handle
// or voices: touches no shared state, so a worker may make it.
std::unique_ptr<SoundState> DecodeSound(const std::uint8_t* data, std::size_t size, std::string& error) {
    audio::DecodedAudio decoded;
    if (!audio::DecodeAudio(data, size, decoded, error)) return nullptr;
    if (decoded.frames <= 0) {
        error = "sound has no samples";
        return nullptr;
    }
    auto state = std::make_unique<SoundState>();
    state->sourceRate = decoded.rate;
    state->pcm = audio::ResampleStereo(decoded.samples, decoded.frames, decoded.rate, kMixRate);
    state->frames = std::int64_t(state->pcm.size() / 2);
    SetLoopRange(*state, decoded.loopStart, decoded.loopLength, decoded.frames, decoded.rate);
    return state;
}

// A long Ogg sound to decode as it plays; nullptr, the bytes untouched, for
// a short one or any other file.
std::unique_ptr<SoundState> StreamSound(std::vector<std::uint8_t>& bytes, const char16_t* path) {
    std::unique_ptr<audio::AudioStream> stream = audio::AudioStream::Open(bytes, kMixRate, kStreamedSeconds);
    if (!stream) return nullptr;
    auto state = std::make_unique<SoundState>();
    state->sourceRate = stream->SourceRate();
    state->frames = stream->Frames();
    SetLoopRange(*state, stream->LoopStart(), stream->LoopLength(), stream->SourceFrames(), stream->SourceRate());
    state->name = path ? Utf16ToUtf8(path) : std::string();
    state->stream = std::move(stream);
    return state;
}

// Gives a decoded sound its voices and a handle, and hands it to the mixer.
int RegisterSound(std::unique_ptr<SoundState> state, int buffers, std::string& error) {
    state->voices.resize(size_t(std::clamp(buffers, 1, 32)));
    EnsureAudio();
    CatchUpWithClock();
    SoundState* raw = state.get();
    auto obj = std::make_unique<SoundObject>();
    obj->state = std::move(state);
    int handle = RegisterHandle(HandleKind::Sound, std::move(obj));
    if (handle == -1) {
        error = "too many handles";
        return -1;
    }
    AudioLock lock;
    g.sounds.push_back(raw);
    return handle;
}

// Sounds a worker decoded while the logo played, by path, until loaded.
struct SoundsAhead {
    std::mutex lock;
    std::map<std::u16string, std::unique_ptr<SoundState>> sounds;
};

SoundsAhead& DecodedAhead() {
    static SoundsAhead ahead;
    return ahead;
}

} // namespace

namespace sound {

int LoadSoundFromMemory(const std::uint8_t* data, std::size_t size, int buffers,
                        std::string& error) {
    std::unique_ptr<SoundState> state = DecodeSound(data, size, error);
    return state ? RegisterSound(std::move(state), buffers, error) : -1;
}

bool SoundLoopRange(KitSoundHandle h, std::int64_t* start, std::int64_t* end) {
    SoundState* s = Find(h);
    if (!s) return false;
    *start = audio::ConvertFrames(s->loopStart, kMixRate, s->sourceRate);
    *end = audio::ConvertFrames(s->loopEnd, kMixRate, s->sourceRate);
    return true;
}

int PlayingVoiceCount(KitSoundHandle h) {
    SoundState* s = Find(h);
    if (!s) return -1;
    AudioLock lock;
    int n = 0;
    for (const mixer::Voice& v : s->voices) n += v.playing ? 1 : 0;
    return n;
}

bool UsingAudioDevice() { return g.device != 0; }

std::int64_t DecodedFrames(KitSoundHandle h) {
    SoundState* s = Find(h);
    if (!s) return -1;
    AudioLock lock;
    return s->stream ? s->stream->Ready() : s->frames;
}

std::int64_t HeldBytes(bool wholeBuffers) {
    AudioLock lock;
    std::int64_t bytes = 0;
    for (const SoundState* s : g.sounds) {
        bytes += std::int64_t(s->pcm.capacity() * sizeof(float));
        if (s->stream)
            bytes += std::int64_t(s->stream->FileBytes()) +
                     (wholeBuffers ? s->stream->Frames() : s->stream->Ready()) * 2 * std::int64_t(sizeof(float));
    }
    return bytes;
}

void KeepStreamsAhead() {
    if (g.initTried) CatchUpWithClock();
}

} // namespace sound
} // namespace kit

using namespace kit;

KitSoundHandle KitLoadSoundFile(const char16_t* path, int buffers) {
    BeginFileLoad();
    std::unique_ptr<SoundState> ahead;
    if (path) {
        SoundsAhead& decoded = DecodedAhead();
        std::lock_guard<std::mutex> hold(decoded.lock);
        const auto it = decoded.sounds.find(path);
        if (it != decoded.sounds.end()) {
            ahead = std::move(it->second);
            decoded.sounds.erase(it);
        }
    }
    if (ahead) {
        std::string error;
        const int h = RegisterSound(std::move(ahead), buffers, error);
        if (h == -1) ReportLoadFailure(path, error);
        return h;
    }
    std::vector<std::uint8_t> bytes;
    KitFileFault fault = KitFileFault::Missing;
    if (!path || !KitReadFileBytes(path, bytes, kMostSoundFileBytes, &fault)) {
        // Not opened for want of handles: the reader named it.
        if (fault != KitFileFault::NoHandles)
            ReportLoadFailure(path, fault == KitFileFault::Unreadable    ? "file too large"
                                    : fault == KitFileFault::OutOfMemory ? "not enough memory"
                                                                         : "file not found");
        return -1;
    }
    std::string error;
    int h = -1;
    // A file's claims are bounded, yet what they allow may still not be had:
    // then the sound is missing, the game goes on.
    try {
        if (std::unique_ptr<SoundState> streamed = StreamSound(bytes, path))
            h = RegisterSound(std::move(streamed), buffers, error);
        else
            h = sound::LoadSoundFromMemory(bytes.data(), bytes.size(), buffers, error);
    } catch (const std::bad_alloc&) {
        error = "not enough memory";
        h = -1;
    }
    if (h == -1) ReportLoadFailure(path, error);
    return h;
}

void KitDecodeSoundFileAhead(const char16_t* path) {
    if (!path) return;
    std::vector<std::uint8_t> bytes;
    std::string error;
    // A file that fails is left to the load, which names the fault.
    if (!KitReadFileBytesAhead(path, bytes, kMostSoundFileBytes)) return;
    std::unique_ptr<SoundState> state;
    try {
        state = DecodeSound(bytes.data(), bytes.size(), error);
    } catch (const std::bad_alloc&) {
    }
    if (!state) return;
    SoundsAhead& ahead = DecodedAhead();
    std::lock_guard<std::mutex> hold(ahead.lock);
    ahead.sounds[path] = std::move(state);
}

void KitDropSoundsDecodedAhead() {
    SoundsAhead& ahead = DecodedAhead();
    std::lock_guard<std::mutex> hold(ahead.lock);
    ahead.sounds.clear();
}

int KitStartSound(KitSoundHandle h, int looped, int fromStart) {
    SoundState* s = Find(h);
    if (!s) return -1;
    AudioLock lock;
    if (fromStart) {
        // Each start from the top takes the next buffer, so a sound overlaps
        // itself as many times as it has buffers.
        s->current = (s->current + 1) % int(s->voices.size());
        s->voices[size_t(s->current)].position = 0;
    }
    mixer::Voice& v = s->voices[size_t(s->current)];
    v.looped = looped != 0;
    v.gain = s->gain;
    v.playing = true;
    return 0;
}

int KitHaltSound(KitSoundHandle h) {
    SoundState* s = Find(h);
    if (!s) return -1;
    AudioLock lock;
    for (mixer::Voice& v : s->voices) v.playing = false;
    return 0;
}

int KitIsSoundPlaying(KitSoundHandle h) {
    SoundState* s = Find(h);
    if (!s) return -1;
    AudioLock lock;
    for (const mixer::Voice& v : s->voices)
        if (v.playing) return 1;
    return 0;
}

int KitSetSoundVolume(int volume, KitSoundHandle h) {
    SoundState* s = Find(h);
    if (!s) return -1;
    AudioLock lock;
    s->gain = mixer::VolumeToGain(volume);
    for (mixer::Voice& v : s->voices) v.gain = s->gain;
    return 0;
}

std::int64_t KitGetSoundPlayPosition(KitSoundHandle h) {
    SoundState* s = Find(h);
    if (!s) return -1;
    AudioLock lock;
    return audio::ConvertFrames(s->voices[size_t(s->current)].position, kMixRate, s->sourceRate);
}

int KitSetSoundPlayPosition(std::int64_t frames, KitSoundHandle h) {
    SoundState* s = Find(h);
    if (!s || frames < 0) return -1;
    std::int64_t pos = audio::ConvertFrames(frames, s->sourceRate, kMixRate);
    AudioLock lock;
    // At or past the end the next start plays from the top.
    s->voices[size_t(s->current)].position = pos < s->frames ? pos : 0;
    return 0;
}

int KitSetSoundLoopStartTime(int ms, KitSoundHandle h) {
    SoundState* s = Find(h);
    if (!s || ms < 0) return -1;
    std::int64_t start = std::int64_t(ms) * kMixRate / 1000;
    if (start >= s->frames) return -1;
    AudioLock lock;
    s->loopStart = start;
    s->loopEnd = s->frames;
    return 0;
}

int KitSetSoundLoopStartSample(std::int64_t frames, KitSoundHandle h) {
    SoundState* s = Find(h);
    if (!s || frames < 0) return -1;
    std::int64_t start = audio::ConvertFrames(frames, s->sourceRate, kMixRate);
    if (start >= s->frames) return -1;
    AudioLock lock;
    s->loopStart = start;
    s->loopEnd = s->frames;
    return 0;
}
