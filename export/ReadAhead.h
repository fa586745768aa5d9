// A file read block after block, with the reads on a thread of their own one
// block ahead of the reader. Copying a block out of the system's file cache
// takes about a fifth of an export's time; this way it happens while the
// reader works on the block before.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Answers like fsys::Read: the bytes read, 0 at the file's end, or -1 with
// errno set.
using TReadFunction = std::function<std::ptrdiff_t(void* Buffer, std::size_t Count)>;

// What one block's reads brought: Count bytes, then the file's end, or, where
// Error is not 0, a failed read after them.
struct TBlockRead {
    std::size_t Count = 0;
    int Error = 0;
};

// Reads until Count bytes are in, the file ends or a read fails; a read
// interrupted by a signal is asked again.
TBlockRead ReadBlock(const TReadFunction& Read, unsigned char* Into, std::size_t Count);

class TReadAhead {
public:
    // Fills buffers of BufferSize bytes with blocks of BlockSize bytes from
    // byte From on, so that a caller has room before a block and behind it.
    // The first read starts at once.
    TReadAhead(TReadFunction Read, std::size_t From, std::size_t BlockSize, std::size_t BufferSize);
    TReadAhead(const TReadAhead&) = delete;
    TReadAhead& operator=(const TReadAhead&) = delete;
    // Waits for a read under way; no other starts.
    ~TReadAhead();

    // Waits for the next block and swaps its buffer with Buffer, after
    // copying the Keep bytes at KeepAt in Buffer to just before the block.
    // Buffer's old bytes then take the block after. Once a block has come
    // short (the file's end or a failure), every further block is empty.
    TBlockRead Next(std::vector<unsigned char>& Buffer, std::size_t KeepAt, std::size_t Keep);

private:
    void ReadOn();

    TReadFunction FRead;
    std::size_t FFrom;
    std::size_t FBlockSize;
    std::vector<unsigned char> FSpare;
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FFilled = false; // FSpare holds the next block, FResult says what came
    bool FStop = false;
    bool FEnded = false; // a block came short: nothing more is read
    TBlockRead FResult;
    std::thread FThread; // last: it starts when everything above is ready
};
