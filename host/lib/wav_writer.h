// The WAV writer of zthost render: interleaved stereo frames, 32-bit float or
// 16-bit PCM, of a length known before the first frame is written.
//
// Because the length is known, the header is written once, first, with its
// final sizes: the output may be a pipe (zthost render -o -). A plain WAV file
// states its sizes in 32 bits, so it ends at 4 GiB (some 3.4 hours of float
// stereo at 44.1 kHz); an output that would pass that is written as RF64,
// whose "ds64" chunk holds the 64-bit sizes, and stays a plain WAV file
// otherwise. Samples are converted into a large buffer that goes out in few
// large writes. A write that fails (a full disk) ends the file: the writer
// reports the system's reason and removes the partial file it made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace zt::host {

struct TWavFormat {
  int Rate = 44100;
  bool Pcm16 = false;       // 16-bit PCM (clipped, ties to even) instead of 32-bit float
  std::int64_t Frames = 0;  // exactly what will be written
};

// The largest RIFF size (the file's length less 8 bytes) a plain WAV file can state.
constexpr std::uint64_t kMaxPlainRiffSize = 0xFFFFFFFFu;

class TWavWriter {
 public:
  TWavWriter() = default;
  // Abandons a file that was not finished.
  ~TWavWriter();
  TWavWriter(const TWavWriter&) = delete;
  TWavWriter& operator=(const TWavWriter&) = delete;

  // [any] Creates (or truncates) the file at Path and writes the header for
  // Format; RF64 when its RIFF size would pass MaxPlainRiffSize (tests pass a
  // small one). False with Error set when the file cannot be made.
  bool OpenFile(const std::string& Path, const TWavFormat& Format, std::uint64_t MaxPlainRiffSize, std::string& Error);
  // [any] The same on a stream (zthost's standard output), which is never seeked.
  bool OpenStream(std::ostream& Out, const TWavFormat& Format, std::uint64_t MaxPlainRiffSize, std::string& Error);
  // [any] Appends Count interleaved stereo frames (full scale 1.0); false with
  // Error set when the output fails or more frames come than Format said.
  bool Write(const float* Interleaved, std::size_t Count, std::string& Error);
  // [any] Writes what is buffered and closes the output; false with Error set
  // when that fails or fewer frames came than Format said.
  bool Finish(std::string& Error);
  // [any] Closes the output and removes the file when this writer made it (a
  // regular file; a device or a stream is only left).
  void Abandon();

  // [any] Whether the header is RF64's.
  bool Rf64() const { return FRf64; }

 private:
  bool Begin(const TWavFormat& Format, std::uint64_t MaxPlainRiffSize, std::string& Error);
  bool Flush(std::string& Error);
  void Close();

  TWavFormat FFormat;
  std::string FPath;  // for messages; "the standard output" for a stream
  int FFd = -1;
  bool FRemovable = false;  // a regular file this writer created or truncated
  std::ostream* FStream = nullptr;
  bool FRf64 = false;
  bool FOpen = false;
  std::int64_t FWritten = 0;
  std::vector<char> FBuffer;
  std::size_t FUsed = 0;
};

}  // namespace zt::host
