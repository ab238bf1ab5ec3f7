/*
 * Writes stereo samples to a file descriptor or an output stream behind a header that is never
 * revisited. Both open calls end in Begin, which lays out the header in the shared buffer and
 * flushes it; Write then converts frames into that buffer and flushes when it is full. The frame
 * count given at opening binds the caller: Write refuses more and Finish refuses fewer. Finish is
 * what keeps a file, since the destructor abandons one that was not finished.
 */
#include "lib/wav_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

namespace zt::host {
namespace {

static_assert(std::endian::native == std::endian::little, "the WAV data is written as the machine holds it");

constexpr std::size_t kBufferBytes = 1u << 20;
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;

// Gathers the header bytes in order. The shifts put the low byte first, as WAV wants its numbers.
class THeader {
 public:
  void Id(const char* Four) { FBytes.insert(FBytes.end(), Four, Four + 4); }
  void U16(std::uint16_t V) {
    for (int i = 0; i < 2; ++i) FBytes.push_back(static_cast<char>(V >> (8 * i)));
  }
  void U32(std::uint32_t V) {
    for (int i = 0; i < 4; ++i) FBytes.push_back(static_cast<char>(V >> (8 * i)));
  }
  void U64(std::uint64_t V) {
    for (int i = 0; i < 8; ++i) FBytes.push_back(static_cast<char>(V >> (8 * i)));
  }
  const std::vector<char>& Bytes() const { return FBytes; }

 private:
  std::vector<char> FBytes;
};

// One sample as 16-bit PCM: full scale 1.0 is 32768, clipped, NaN as 0,
// rounded to the nearest integer with ties to even. Adding 1.5 * 2^23 rounds
// a float of magnitude below 2^22 to an integer in the current (nearest)
// mode, without a library call, so the loop vectorises.
inline std::int16_t ToPcm16(float X) {
  float v = X * 32768.0f;
  // NaN is the one value unequal to itself. It has to go before the clamp, whose comparisons are
  // both false for NaN and would pass it on to the integer conversion.
  v = v == v ? v : 0.0f;
  v = v < -32768.0f ? -32768.0f : (v > 32767.0f ? 32767.0f : v);
  constexpr float kRound = 12582912.0f;
  // At this size neighbouring floats are 1 apart, so the addition itself rounds. 2.5 lands midway
  // between 12582914 and 12582915, goes to the even one and comes out as 2.
  return static_cast<std::int16_t>(static_cast<std::int32_t>(v + kRound) - 12582912);
}

}  // namespace

TWavWriter::~TWavWriter() {
  if (FOpen || FRemovable) Abandon();
}

bool TWavWriter::OpenFile(const std::string& Path, const TWavFormat& Format, std::uint64_t MaxPlainRiffSize,
                          std::string& Error) {
  // Close drops an earlier output without flushing or removing it, so that one needs its Finish or
  // Abandon before the writer is opened again.
  Close();
  FPath = Path;
  FFd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (FFd < 0) {
    Error = "cannot write " + Path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  // The path may name a device or a pipe, which Abandon must not unlink.
  FRemovable = ::fstat(FFd, &st) == 0 && S_ISREG(st.st_mode);
  return Begin(Format, MaxPlainRiffSize, Error);
}

bool TWavWriter::OpenStream(std::ostream& Out, const TWavFormat& Format, std::uint64_t MaxPlainRiffSize,
                            std::string& Error) {
  Close();
  FPath = "the standard output";
  FStream = &Out;
  return Begin(Format, MaxPlainRiffSize, Error);
}

bool TWavWriter::Begin(const TWavFormat& Format, std::uint64_t MaxPlainRiffSize, std::string& Error) {
  FFormat = Format;
  FOpen = true;
  FWritten = 0;
  FBuffer.resize(kBufferBytes);
  FUsed = 0;

  const std::uint16_t bits = Format.Pcm16 ? 16 : 32;
  const std::uint16_t blockAlign = static_cast<std::uint16_t>(2 * bits / 8);
  const std::uint64_t frames = static_cast<std::uint64_t>(Format.Frames > 0 ? Format.Frames : 0);
  const std::uint64_t dataBytes = frames * blockAlign;
  // "WAVE", the format chunk (with the extension size of a non-PCM format),
  // the fact chunk of a float file, the data chunk.
  const std::uint64_t fmtBytes = Format.Pcm16 ? 16 : 18;
  // The sum leaves out the first 8 bytes, the id and the size itself. For 1000 float frames it is
  // 4 + 26 + 12 + 8 + 8000 = 8050, and for 16-bit ones 4 + 24 + 8 + 4000 = 4036.
  const std::uint64_t plainRiff = 4 + (8 + fmtBytes) + (Format.Pcm16 ? 0 : 12) + 8 + dataBytes;
  FRf64 = plainRiff > MaxPlainRiffSize;
  // The ds64 chunk adds its own 8-byte head and 28 bytes of content.
  const std::uint64_t riff = plainRiff + (FRf64 ? 8 + 28 : 0);

  THeader h;
  h.Id(FRf64 ? "RF64" : "RIFF");
  // In RF64 all ones in a 32-bit size field send the reader to the ds64 chunk; the data size and
  // the fact count below do the same.
  h.U32(FRf64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(riff));
  h.Id("WAVE");
  if (FRf64) {
    h.Id("ds64");
    h.U32(28);
    h.U64(riff);
    h.U64(dataBytes);
    h.U64(frames);
    h.U32(0);  // no table of other chunk sizes
  }
  h.Id("fmt ");
  h.U32(static_cast<std::uint32_t>(fmtBytes));
  h.U16(Format.Pcm16 ? kFormatPcm : kFormatFloat);
  h.U16(2);
  h.U32(static_cast<std::uint32_t>(Format.Rate));
  h.U32(static_cast<std::uint32_t>(Format.Rate) * blockAlign);
  h.U16(blockAlign);
  h.U16(bits);
  if (!Format.Pcm16) {
    h.U16(0);
    h.Id("fact");
    h.U32(4);
    h.U32(FRf64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(frames));
  }
  h.Id("data");
  h.U32(FRf64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(dataBytes));
  std::memcpy(FBuffer.data(), h.Bytes().data(), h.Bytes().size());
  FUsed = h.Bytes().size();
  // Flushed at once, so an output that refuses writes can fail at opening, before any audio is
  // rendered.
  return Flush(Error);
}

bool TWavWriter::Write(const float* Interleaved, std::size_t Count, std::string& Error) {
  if (!FOpen) {
    Error = "cannot write " + FPath + ": it is not open";
    return false;
  }
  // Checked for the whole call up front, so a call with too many frames adds none of them.
  if (static_cast<std::int64_t>(Count) > FFormat.Frames - FWritten) {
    Error = "cannot write " + FPath + ": more frames than its header states";
    return false;
  }
  const std::size_t frameBytes = FFormat.Pcm16 ? 4 : 8;
  std::size_t done = 0;
  while (done < Count) {
    // Flushing when less than one frame fits guarantees that n below is at least 1 and that the
    // loop advances.
    if (FUsed + frameBytes > FBuffer.size() && !Flush(Error)) return false;
    std::size_t n = std::min(Count - done, (FBuffer.size() - FUsed) / frameBytes);
    const float* in = Interleaved + 2 * done;
    char* out = FBuffer.data() + FUsed;
    if (FFormat.Pcm16) {
      // Converted in runs of 512 samples in a local array and copied, since the output is a plain
      // char buffer at any offset. Sample index at is byte 2 * at.
      std::int16_t pcm[512];
      for (std::size_t at = 0; at < 2 * n; at += 512) {
        std::size_t m = std::min<std::size_t>(512, 2 * n - at);
        for (std::size_t i = 0; i < m; ++i) pcm[i] = ToPcm16(in[at + i]);
        std::memcpy(out + 2 * at, pcm, 2 * m);
      }
    } else {
      std::memcpy(out, in, 8 * n);
    }
    FUsed += n * frameBytes;
    done += n;
  }
  FWritten += static_cast<std::int64_t>(Count);
  return true;
}

bool TWavWriter::Flush(std::string& Error) {
  std::size_t at = 0;
  if (FStream) {
    FStream->write(FBuffer.data(), static_cast<std::streamsize>(FUsed));
    if (!*FStream) {
      Error = "cannot write " + FPath;
      return false;
    }
    at = FUsed;
  }
  while (at < FUsed) {
    ssize_t n = ::write(FFd, FBuffer.data() + at, FUsed - at);
    // A signal may interrupt the write before anything went out; that is a retry, not an error.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A result of 0 sets no errno, so it is reported as EIO instead of looping for ever. Short
      // writes just advance at.
      Error = "cannot write " + FPath + ": " + std::strerror(n < 0 ? errno : EIO);
      return false;
    }
    at += static_cast<std::size_t>(n);
  }
  FUsed = 0;
  return true;
}

bool TWavWriter::Finish(std::string& Error) {
  if (!FOpen) {
    Error = "cannot finish " + FPath + ": it is not open";
    return false;
  }
  if (FWritten != FFormat.Frames) {
    Error = "cannot finish " + FPath + ": " + std::to_string(FWritten) + " frames written of the " +
            std::to_string(FFormat.Frames) + " its header states";
    return false;
  }
  if (!Flush(Error)) return false;
  if (FStream) FStream->flush();
  if (FStream && !*FStream) {
    Error = "cannot write " + FPath;
    return false;
  }
  // The system may report a delayed write error only on closing. FFd is cleared so the descriptor
  // is not closed twice, while FRemovable stays set and lets the destructor remove the file.
  if (FFd >= 0 && ::close(FFd) != 0) {
    FFd = -1;
    Error = "cannot finish " + FPath + ": " + std::strerror(errno);
    return false;
  }
  FFd = -1;
  FOpen = false;
  FRemovable = false;
  FStream = nullptr;
  return true;
}

void TWavWriter::Abandon() {
  // Read before Close, which clears the flag. FPath survives Close and still names the file.
  bool remove = FRemovable;
  Close();
  if (remove) ::unlink(FPath.c_str());
}

void TWavWriter::Close() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  FStream = nullptr;
  FOpen = false;
  FRemovable = false;
}

}  // namespace zt::host
