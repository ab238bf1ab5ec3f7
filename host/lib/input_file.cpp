#include "lib/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zt::host {
namespace {

// What a file that is not a regular one is, for the message.
const char* KindOf(mode_t Mode) {
  if (S_ISDIR(Mode)) return "a directory";
  if (S_ISFIFO(Mode)) return "a FIFO";
  if (S_ISCHR(Mode)) return "a character device";
  if (S_ISBLK(Mode)) return "a block device";
  if (S_ISSOCK(Mode)) return "a socket";
  return "not a regular file";
}

std::string NotRegular(const std::string& Path, mode_t Mode, const char* What) {
  return Path + " is " + KindOf(Mode) + ", not a " + What + " (only regular files are read)";
}

std::string SizeText(std::size_t Bytes) {
  if (Bytes % (1u << 20) == 0) return std::to_string(Bytes >> 20) + " MiB";
  return std::to_string(Bytes) + " bytes";
}

// Closes the descriptor on every path out.
struct TFd {
  int Fd = -1;
  ~TFd() {
    if (Fd >= 0) ::close(Fd);
  }
};

}  // namespace

bool CheckRegularFile(const std::string& Path, const char* What, std::string& Error) {
  struct stat st;
  if (::stat(Path.c_str(), &st) != 0) {
    Error = std::string(What) + " not found: " + Path + " (" + std::strerror(errno) + ")";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    Error = NotRegular(Path, st.st_mode, What);
    return false;
  }
  return true;
}

bool ReadInputFile(const std::string& Path, std::size_t MaxBytes, const char* What, std::vector<std::uint8_t>& Bytes,
                   std::string& Error) {
  Bytes.clear();
  // The kind is checked before the open, so that no device is opened at all,
  // and again on the open file, which is what is read.
  struct stat st;
  if (::stat(Path.c_str(), &st) != 0) {
    Error = "cannot open " + Path + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    Error = NotRegular(Path, st.st_mode, What);
    return false;
  }
  TFd fd;
  fd.Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd.Fd < 0 || ::fstat(fd.Fd, &st) != 0) {
    Error = "cannot open " + Path + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    Error = NotRegular(Path, st.st_mode, What);
    return false;
  }
  auto tooLarge = [&](std::uint64_t Size) {
    Bytes.clear();
    Error = Path + " holds " + std::to_string(Size) + " bytes, more than the " + SizeText(MaxBytes) + " a " + What +
            " may have";
    return false;
  };
  if (static_cast<std::uint64_t>(st.st_size) > MaxBytes) return tooLarge(static_cast<std::uint64_t>(st.st_size));
  // The size may change while the file is read: read to its end, but never
  // past the limit.
  Bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == Bytes.size()) {
      if (got > MaxBytes) return tooLarge(got);
      Bytes.resize(std::min(Bytes.size() * 2, MaxBytes + 1));
    }
    ssize_t n = ::read(fd.Fd, Bytes.data() + got, Bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Error = "cannot read " + Path + ": " + std::strerror(errno);
      Bytes.clear();
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > MaxBytes) return tooLarge(got);
  Bytes.resize(got);
  return true;
}

std::string Printable(std::string_view Text) {
  std::string out;
  out.reserve(Text.size());
  auto escape = [&](unsigned Code) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02X", Code & 0xFFu);
    out += buf;
  };
  std::size_t i = 0;
  while (i < Text.size()) {
    auto b = static_cast<unsigned char>(Text[i]);
    if (b < 0x80) {
      if (b < 0x20 || b == 0x7F)
        escape(b);
      else
        out += static_cast<char>(b);
      ++i;
      continue;
    }
    // A UTF-8 sequence: its length from the lead byte, then continuation
    // bytes, no overlong forms, no surrogates, nothing above U+10FFFF.
    int len = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    std::uint32_t cp = len == 2 ? (b & 0x1Fu) : len == 3 ? (b & 0x0Fu) : (b & 0x07u);
    bool valid = len > 0 && i + static_cast<std::size_t>(len) <= Text.size();
    for (int k = 1; valid && k < len; ++k) {
      auto c = static_cast<unsigned char>(Text[i + static_cast<std::size_t>(k)]);
      valid = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3Fu);
    }
    valid = valid && !(len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) &&
            !(len == 4 && (cp < 0x10000 || cp > 0x10FFFF));
    if (!valid) {
      escape(b);
      ++i;
    } else if (cp >= 0x80 && cp <= 0x9F) {
      escape(cp);  // a C1 control, written as its code
      i += static_cast<std::size_t>(len);
    } else {
      out.append(Text.substr(i, static_cast<std::size_t>(len)));
      i += static_cast<std::size_t>(len);
    }
  }
  return out;
}

}  // namespace zt::host
