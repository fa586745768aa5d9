// A workbook's compression in the page: the browser's own raw deflate
// (CompressionStream "deflate-raw"), reached through the imports below. A
// write waits until the stream has taken its bytes, so the export is
// suspended there by Asyncify; what comes out is collected and taken back
// into the WebAssembly, which writes it to the target itself.
#include "Deflate.h"

#include <array>
#include <emscripten.h>
#include <string>

// clang-format off
EM_JS(int, mgx_deflate_begin, (), {
    const Stream = new CompressionStream('deflate-raw');
    const Entry = { Writer: Stream.writable.getWriter(), Packed: [], Size: 0 };
    const Reader = Stream.readable.getReader();
    // Takes what comes out while the writes go in, so that neither waits
    // for the other.
    Entry.Done = (async () => {
        for (;;) {
            const { value, done } = await Reader.read();
            if (done)
                return;
            Entry.Packed.push(value);
            Entry.Size += value.byteLength;
        }
    })();
    self.MgxDeflates = self.MgxDeflates || new Map();
    const Id = (self.MgxDeflateNext = (self.MgxDeflateNext || 0) + 1);
    self.MgxDeflates.set(Id, Entry);
    return Id;
});
// Answers how many packed bytes are ready.
EM_ASYNC_JS(double, mgx_deflate_put, (int Id, const char* Bytes, double Count), {
    const Entry = self.MgxDeflates.get(Id);
    await Entry.Writer.write(HEAPU8.slice(Bytes, Bytes + Count));
    return Entry.Size;
});
EM_ASYNC_JS(double, mgx_deflate_finish, (int Id), {
    const Entry = self.MgxDeflates.get(Id);
    await Entry.Writer.close();
    await Entry.Done;
    return Entry.Size;
});
// Moves up to Count ready bytes into Buffer; answers how many.
EM_JS(double, mgx_deflate_take, (int Id, char* Buffer, double Count), {
    const Entry = self.MgxDeflates.get(Id);
    let Taken = 0;
    while (Entry.Packed.length > 0 && Taken < Count) {
        const Chunk = Entry.Packed[0];
        const Part = Math.min(Chunk.byteLength, Count - Taken);
        HEAPU8.set(Chunk.subarray(0, Part), Buffer + Taken);
        Taken += Part;
        if (Part === Chunk.byteLength)
            Entry.Packed.shift();
        else
            Entry.Packed[0] = Chunk.subarray(Part);
    }
    Entry.Size -= Taken;
    return Taken;
});
EM_JS(void, mgx_deflate_end, (int Id), {
    self.MgxDeflates.delete(Id);
});
// clang-format on

namespace {

// CRC-32 as zip files carry it, from a table: the browser offers none.
class TCrcTable {
public:
    constexpr TCrcTable() {
        for (std::uint32_t N = 0; N < 256; ++N) {
            std::uint32_t C = N;
            for (int K = 0; K < 8; ++K)
                C = (C & 1) != 0 ? 0xEDB88320 ^ (C >> 1) : C >> 1;
            FTable[N] = C;
        }
    }
    std::uint32_t Continue(std::uint32_t Crc, const char* Data, std::size_t Size) const noexcept {
        Crc = ~Crc;
        for (std::size_t I = 0; I < Size; ++I)
            Crc = FTable[(Crc ^ static_cast<unsigned char>(Data[I])) & 0xFF] ^ (Crc >> 8);
        return ~Crc;
    }

private:
    std::array<std::uint32_t, 256> FTable{};
};
constexpr TCrcTable CrcTable;

class TBrowserDeflater final : public TDeflater {
public:
    TBrowserDeflater() : FId(mgx_deflate_begin()) {}
    ~TBrowserDeflater() override { mgx_deflate_end(FId); }
    TBrowserDeflater(const TBrowserDeflater&) = delete;
    TBrowserDeflater& operator=(const TBrowserDeflater&) = delete;

    void Put(const char* Data, std::size_t Size, const TSink& Out) override {
        FCrc = CrcTable.Continue(FCrc, Data, Size);
        Take(mgx_deflate_put(FId, Data, static_cast<double>(Size)), Out);
    }
    void Finish(const TSink& Out) override { Take(mgx_deflate_finish(FId), Out); }
    std::uint32_t Crc() const noexcept override { return FCrc; }

private:
    void Take(double Ready, const TSink& Out) {
        while (Ready > 0) {
            const auto Taken = static_cast<std::size_t>(
                mgx_deflate_take(FId, FBuffer.data(), static_cast<double>(FBuffer.size())));
            Out({FBuffer.data(), Taken});
            Ready -= static_cast<double>(Taken);
        }
    }

    int FId;
    std::uint32_t FCrc = 0;
    std::array<char, 64 * 1024> FBuffer{};
};

} // namespace

std::unique_ptr<TDeflater> NewDeflater() {
    return std::make_unique<TBrowserDeflater>();
}
