#include "Deflate.h"

#include <array>
#include <new>
#include <zlib.h>

namespace {

class TZlibDeflater final : public TDeflater {
public:
    TZlibDeflater() {
        // Raw deflate (negative window bits), zlib's default level and
        // memory: what spreadsheet writers use.
        if (deflateInit2(&FStream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                         Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
    }
    ~TZlibDeflater() override { deflateEnd(&FStream); }
    TZlibDeflater(const TZlibDeflater&) = delete;
    TZlibDeflater& operator=(const TZlibDeflater&) = delete;

    void Put(const char* Data, std::size_t Size, const TSink& Out) override {
        FCrc = crc32_z(FCrc, reinterpret_cast<const Bytef*>(Data), Size);
        FStream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data));
        FStream.avail_in = static_cast<uInt>(Size);
        Run(Z_NO_FLUSH, Out);
    }

    void Finish(const TSink& Out) override { Run(Z_FINISH, Out); }

    std::uint32_t Crc() const noexcept override { return static_cast<std::uint32_t>(FCrc); }

private:
    void Run(int Flush, const TSink& Out) {
        // Without Z_FINISH a full output buffer is the only reason to stop
        // before the input is used up; with it, the stream's end.
        for (;;) {
            FStream.next_out = reinterpret_cast<Bytef*>(FOut.data());
            FStream.avail_out = static_cast<uInt>(FOut.size());
            const int Result = deflate(&FStream, Flush);
            const std::size_t Packed = FOut.size() - FStream.avail_out;
            if (Packed > 0)
                Out({FOut.data(), Packed});
            if (Result == Z_STREAM_END ||
                (Flush == Z_NO_FLUSH && FStream.avail_in == 0 && FStream.avail_out != 0))
                return;
        }
    }

    z_stream FStream{};
    uLong FCrc = crc32_z(0, nullptr, 0);
    std::array<char, 64 * 1024> FOut{};
};

} // namespace

std::unique_ptr<TDeflater> NewDeflater() {
    return std::make_unique<TZlibDeflater>();
}
