#pragma once
// Where the body of a large download goes, on the transfer's thread: pieces (often a TLS record
// of 16 KiB) are gathered into blocks, and each block is written to the file in one call and
// handed to the digests without another copy. The blocks come back once the digests are done
// with them and are filled again, so a download uses a few blocks of memory, not a fresh one
// per block (which a process that has just started pays for in page faults).
#include "app/services/stream_digests.h"

#include <QByteArray>
#include <QFile>
#include <vector>

namespace kes {

class DownloadSink {
  public:
    DownloadSink(QFile& file, StreamDigests& digests) : file_(file), digests_(digests) {}
    ~DownloadSink() { flush(); } // what arrived reaches the file on every way out
    DownloadSink(const DownloadSink&) = delete;
    DownloadSink& operator=(const DownloadSink&) = delete;

    // False when the file could not take a block (the sink is then spent).
    bool put(const char* data, qint64 size);
    // Writes and hashes what is gathered; false when the file could not take it.
    bool flush();
    qint64 count() const { return count_; } // bytes put, written or not yet

  private:
    // An empty block with room for a whole one: a spare the digests have let go of, else new.
    QByteArray freshBlock();

    QFile& file_;
    StreamDigests& digests_;
    QByteArray block_;
    std::vector<QByteArray> handedOut_; // blocks given to the digests, each still shared until done
    qint64 count_ = 0;
    bool failed_ = false;
};

} // namespace kes
