// The WAV codec: what it reads, what it refuses and how it says so.

#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Builds WAV files byte by byte in memory, so that each header field can be set wrong on its own,
// and hands them to the decoder. Put writes integers lowest byte first, Tag writes chunk names,
// and Wav joins them into a whole file that the tables of good and bad layouts draw on. The
// fixture tests go through real files instead, covering writing, loading and the clip cache. The
// last test checks the rules a clip applies to raw samples, with no file involved.
void Put(Bytes& b, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Writes exactly four characters without a terminator, so the name must be at least that long;
// shorter chunk names carry their own padding, as in "fmt " with its space.
void Tag(Bytes& b, const char* t) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(t[i]));
}

// A WAV file with the given header fields around `data`.
Bytes Wav(std::uint16_t format, int channels, std::uint32_t rate, int bits, const Bytes& data, bool extensible = false,
          int blockAlign = -1) {
  // Built apart from the file because its size has to be written ahead of it: 16 bytes in the
  // plain form, 40 in the extensible one.
  Bytes fmt;
  // The tag 0xFFFE says that the real format stands in the extension further on.
  Put(fmt, extensible ? 0xFFFE : format, 2);
  Put(fmt, static_cast<std::uint32_t>(channels), 2);
  Put(fmt, rate, 4);
  // The default of -1 derives the frame size, for example 2 channels * 16 bits / 8 = 4 bytes; a
  // caller passes its own value to make the header contradict itself.
  const int align = blockAlign >= 0 ? blockAlign : channels * bits / 8;
  Put(fmt, rate * static_cast<std::uint32_t>(align), 4);
  Put(fmt, static_cast<std::uint32_t>(align), 2);
  Put(fmt, static_cast<std::uint32_t>(bits), 2);
  if (extensible) {
    // The extension's 22 bytes are the valid bits (2), the channel mask (4) and a 16-byte
    // subformat, whose first two bytes hold the real format tag.
    Put(fmt, 22, 2);
    Put(fmt, static_cast<std::uint32_t>(bits), 2);
    Put(fmt, 3, 4);
    Put(fmt, format, 2);
    for (int i = 0; i < 14; ++i) fmt.push_back(0);
  }
  Bytes b;
  Tag(b, "RIFF");
  Put(b, static_cast<std::uint32_t>(4 + 8 + fmt.size() + 8 + data.size()), 4);
  Tag(b, "WAVE");
  Tag(b, "LIST");  // an unrelated chunk first, odd-sized and padded
  Put(b, 3, 4);
  // The size of 3 leaves out the pad byte. A reader that stepped on by 3 alone would land on the
  // zero and miss the "fmt " chunk.
  b.insert(b.end(), {'a', 'b', 'c', 0});
  Tag(b, "fmt ");
  Put(b, static_cast<std::uint32_t>(fmt.size()), 4);
  b.insert(b.end(), fmt.begin(), fmt.end());
  Tag(b, "data");
  Put(b, static_cast<std::uint32_t>(data.size()), 4);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

struct Decoded {
  const char* what;
  Bytes file;
  int channels;
  std::vector<float> samples;
};

TEST(Wav, ReadsEveryIntegerAndFloatLayout) {
  Bytes f32;
  for (float v : {0.5f, -0.25f}) {
    std::uint32_t u;
    // Copies the float's bit pattern into an integer, so that Put can write it byte by byte.
    std::memcpy(&u, &v, 4);
    Put(f32, u, 4);
  }
  // Integers scale by half their range: 8-bit 0xC0 is (192 - 128) / 128 = 0.5, 16-bit 0x4000 is
  // 16384 / 32768 = 0.5, and 24-bit 0xE00000 is negative, -2097152 / 8388608 = -0.25.
  const std::vector<Decoded> cases = {
      {"8-bit unsigned", Wav(1, 1, 8000, 8, {0x80, 0xC0, 0x00}), 1, {0.0f, 0.5f, -1.0f}},
      {"16-bit stereo", Wav(1, 2, 44100, 16, {0x00, 0x40, 0x00, 0xC0}), 2, {0.5f, -0.5f}},
      {"24-bit", Wav(1, 1, 48000, 24, {0x00, 0x00, 0x40, 0x00, 0x00, 0xE0}), 1, {0.5f, -0.25f}},
      {"32-bit integer", Wav(1, 1, 48000, 32, {0, 0, 0, 0x40, 0, 0, 0, 0x80}), 1, {0.5f, -1.0f}},
      {"32-bit float", Wav(3, 1, 48000, 32, f32), 1, {0.5f, -0.25f}},
      {"extensible 16-bit", Wav(1, 1, 22050, 16, {0x00, 0x20}, true), 1, {0.25f}},
      {"a partial last frame is dropped", Wav(1, 2, 44100, 16, {0x00, 0x40, 0x00, 0xC0, 0x11}), 2, {0.5f, -0.5f}},
  };
  for (const auto& c : cases) {
    const engine::ClipLoad load = engine::DecodeWav(c.file, "clip");
    ASSERT_TRUE(load) << c.what << ": " << load.error;
    EXPECT_EQ(load.clip->Channels(), c.channels) << c.what;
    // Must hold before the loop, which indexes both sample lists by the expected size.
    ASSERT_EQ(load.clip->Samples().size(), c.samples.size()) << c.what;
    for (std::size_t i = 0; i < c.samples.size(); ++i) EXPECT_FLOAT_EQ(load.clip->Samples()[i], c.samples[i]) << c.what;
  }
}

TEST(Wav, RefusesBrokenAndUnsupportedFilesWithAClearMessage) {
  const Bytes pcm = {0x00, 0x40, 0x00, 0xC0};
  Bytes truncated = Wav(1, 1, 44100, 16, pcm);
  // Cuts half of the four data bytes while the chunk's header still claims them all.
  truncated.resize(truncated.size() - 2);
  Bytes noData = Wav(1, 1, 44100, 16, pcm);
  // The data chunk comes last, so its name sits 8 bytes, name and size, before the payload. The
  // new name has the same length and leaves the chunk well formed but unknown.
  std::memcpy(noData.data() + noData.size() - pcm.size() - 8, "junk", 4);
  // Each file breaks one rule, and its row quotes the part of the message that names it. The
  // extensible row expects the inner tag 0x0055 in the message, not the outer 0xFFFE.
  const std::vector<std::pair<Bytes, std::string>> cases = {
      {{}, "f.wav: not a WAV file (no RIFF/WAVE header)"},
      {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, "not a WAV file"},
      {truncated, "the 'data' chunk claims 4 bytes but only 2 remain (truncated file?)"},
      {noData, "no 'data' chunk"},
      {Wav(2, 1, 44100, 4, pcm), "unsupported encoding (format tag 0x0002)"},
      {Wav(0x55, 1, 44100, 16, pcm, true), "unsupported encoding (format tag 0x0055)"},
      {Wav(1, 6, 44100, 16, Bytes(12)), "unsupported channel count 6"},
      {Wav(1, 1, 0, 16, pcm), "sample rate 0 Hz is outside"},
      {Wav(1, 1, 44100, 12, pcm), "unsupported sample size: 12 bits of integer PCM"},
      {Wav(3, 1, 44100, 16, pcm), "unsupported sample size: 16 bits of float"},
      {Wav(1, 2, 44100, 16, pcm, false, 2), "block align 2 does not match 2 channels of 16 bits"},
      {Wav(1, 1, 44100, 16, {}), "holds no whole sample frame"},
  };
  for (const auto& [bytes, message] : cases) {
    const engine::ClipLoad load = engine::DecodeWav(bytes, "f.wav");
    EXPECT_FALSE(load) << message;
    EXPECT_NE(load.error.find(message), std::string::npos) << "got: " << load.error;
  }
}

// GoogleTest builds a new fixture object for each test, so the constructor gives every test a new
// folder and the destructor removes it with whatever was written there.
class WavFiles : public testing::Test {
 protected:
  // A folder of this test's own: CTest runs the tests of this fixture as
  // processes side by side, so neither a shared name nor a throwing clean-up will do.
  WavFiles() {
    // mkdtemp replaces the six X's in place, so the path has to be in a writable string, and it is
    // read back from there as the folder's name.
    std::string pattern = (fs::temp_directory_path() / "tarvix_wav_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    dir = pattern;
  }
  ~WavFiles() override {
    std::error_code ignored;
    // The overload with an error code reports failure without throwing; an exception leaving a
    // destructor would end the process.
    fs::remove_all(dir, ignored);
  }
  fs::path dir;
};

TEST_F(WavFiles, WriteThenLoadKeepsTheSamples) {
  // Three stereo frames. The 2.0 lies beyond full scale on purpose: 16-bit output has to clamp it
  // and float output has to keep it.
  const std::vector<float> stereo = {0.5f, -0.5f, 0.25f, -1.0f, 2.0f, 0.0f};
  ASSERT_EQ(engine::WriteWav(dir / "pcm.wav", stereo, 2, 32000), "");
  ASSERT_EQ(engine::WriteWav(dir / "float.wav", stereo, 2, 32000, engine::WavEncoding::Float32), "");

  const engine::ClipLoad pcm = engine::LoadWav(dir / "pcm.wav");
  ASSERT_TRUE(pcm) << pcm.error;
  EXPECT_EQ(pcm.clip->Name(), "pcm");
  EXPECT_EQ(pcm.clip->SampleRate(), 32000);
  EXPECT_EQ(pcm.clip->Frames(), 3u);
  EXPECT_DOUBLE_EQ(pcm.clip->Length(), 3.0 / 32000);
  // One 16-bit step is about 3e-5, so 1e-4 allows for rounding, and for a top value of 32767 /
  // 32768 in the next check.
  EXPECT_NEAR(pcm.clip->Samples()[3], -1.0f, 1e-4);
  EXPECT_NEAR(pcm.clip->Samples()[4], 1.0f, 1e-4) << "16-bit output is clamped to full scale";

  const engine::ClipLoad flt = engine::LoadWav(dir / "float.wav");
  ASSERT_TRUE(flt) << flt.error;
  EXPECT_EQ(flt.clip->Samples(), stereo) << "float keeps every sample exactly";

  const engine::ClipLoad missing = engine::LoadWav(dir / "none.wav");
  EXPECT_NE(missing.error.find("none.wav: cannot read"), std::string::npos) << missing.error;
}

TEST_F(WavFiles, CacheSharesClipsAndKeepsPathsInsideItsFolder) {
  ASSERT_EQ(engine::WriteWav(dir / "hit.wav", std::vector<float>{0.1f, 0.2f}, 1, 8000), "");
  engine::AudioClipCache cache(dir);
  // Compares pointers, so it holds only if the second call returns the very clip of the first.
  EXPECT_EQ(cache.Get("hit.wav"), cache.Get("hit.wav"));
  // Starts after the good lookups, so the count below covers the refused paths alone.
  engine::log::LogCapture log;
  for (const char* bad : {"../hit.wav", "/etc/passwd", "a/../../hit.wav", ""}) {
    EXPECT_EQ(cache.Get(bad), nullptr) << bad;
  }
  EXPECT_EQ(log.Texts(engine::log::Level::Error).size(), 4u);
  EXPECT_TRUE(log.Contains(engine::log::Level::Error,
                           "../hit.wav: a clip path must be relative to the content folder and stay inside it"));
}

// The refused clips have, in turn, three channels, a rate of 10 Hz, no samples, and three samples
// that do not divide into stereo frames.
TEST(AudioClip, FromSamplesRefusesWhatCannotPlay) {
  EXPECT_THROW(engine::AudioClip::FromSamples("x", {0.1f}, 3, 48000), std::invalid_argument);
  EXPECT_THROW(engine::AudioClip::FromSamples("x", {0.1f}, 1, 10), std::invalid_argument);
  EXPECT_THROW(engine::AudioClip::FromSamples("x", {}, 1, 48000), std::invalid_argument);
  EXPECT_THROW(engine::AudioClip::FromSamples("x", {0.1f, 0.2f, 0.3f}, 2, 48000), std::invalid_argument);
  // Samples that are not finite become 0 instead of being refused. A NaN left in place would fail
  // the comparison, since it equals nothing, not even itself.
  const auto clip = engine::AudioClip::FromSamples("x", {NAN, INFINITY, 0.5f}, 1, 48000);
  EXPECT_EQ(clip->Samples(), (std::vector<float>{0, 0, 0.5f}));
}

}  // namespace
