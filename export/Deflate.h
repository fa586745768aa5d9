// What packs a zip entry's bytes as they go out: raw deflate (no zlib or
// gzip wrapper) and the CRC-32 of the bytes before packing. Each platform
// brings its own: zlib for the programs (DeflateZlib.cpp), the browser's own
// compression for the page (web/BrowserDeflate.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

class TDeflater {
public:
    // Takes the packed bytes as they come out, in order.
    using TSink = std::function<void(std::string_view Packed)>;

    virtual ~TDeflater() = default;
    // Packs Size more bytes; what is ready goes to Out now, the rest later.
    virtual void Put(const char* Data, std::size_t Size, const TSink& Out) = 0;
    // Ends the stream: the rest goes to Out.
    virtual void Finish(const TSink& Out) = 0;
    // The CRC-32 of every byte Put so far.
    virtual std::uint32_t Crc() const noexcept = 0;
};

// A new stream, for one entry. Raises std::bad_alloc when the platform
// cannot start one.
std::unique_ptr<TDeflater> NewDeflater();
