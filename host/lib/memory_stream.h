// A memory stream as the host hands the plug-in its state: the platform's
// memory stream with its bytes readable afterwards.
//
// Header-only, so that test programs can use it without linking the host
// library. One thread at a time.
#pragma once

#include <string>
#include <vector>

#include "com/stream.h"

namespace zt::host {

class TMemoryStream final {
 public:
  TMemoryStream() : TMemoryStream(std::vector<BYTE>()) {}
  explicit TMemoryStream(const std::vector<BYTE>& Bytes)
      : FStream(ComPtr<IStream>::Attach(SHCreateMemStream(Bytes.data(), static_cast<UINT>(Bytes.size())))) {}
  explicit TMemoryStream(const std::string& Bytes) : TMemoryStream(std::vector<BYTE>(Bytes.begin(), Bytes.end())) {}

  // [any] The stream as the plug-in takes it.
  IStream* Stream() const { return FStream.Get(); }
  // [any] The whole content.
  std::vector<BYTE> Bytes() const {
    std::vector<BYTE> bytes;
    if (FStream) zt::platform::StreamBytes(FStream.Get(), bytes);
    return bytes;
  }

 private:
  ComPtr<IStream> FStream;
};

}  // namespace zt::host
