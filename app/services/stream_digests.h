#pragma once
// Digests of a download, computed while it arrives, so the finished file is not read again; a
// resumed download feeds the part already on disk first. Each digest runs on a worker thread of
// its own, beside the transfer rather than after it (MD5 alone is slower than a fast line); at
// most a few pieces wait for each, so memory stays flat. Files are read in chunks, never held in
// memory whole.
#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

namespace kes {

struct FileDigests {
    QString md5;    // lower-case hex when asked for; empty otherwise or when the file cannot be read
    QString sha256; // the same
};

class StreamDigests {
  public:
    struct Which {
        bool md5 = true;
        bool sha256 = false;
    };
    explicit StreamDigests(Which which);
    ~StreamDigests();
    StreamDigests(StreamDigests&&) noexcept;
    StreamDigests& operator=(StreamDigests&&) noexcept;

    void reset();
    // Any thread, one at a time; the piece is copied.
    void add(const char* data, qint64 size);
    // The same without a copy: the block is shared with the digest threads, never written.
    void addBlock(QByteArray block);
    // Feeds the whole file; false when it cannot be read (start over with reset()).
    bool addFile(const QString& path);
    qint64 count() const;
    // Everything fed so far; the object then starts over.
    FileDigests result();

    class Lane; // one digest and its thread

  private:
    void push(QByteArray block);

    std::vector<std::unique_ptr<Lane>> lanes_;
    QByteArray block_; // gathered, not yet with the lanes
    qint64 count_ = 0;
};

FileDigests fileDigests(const QString& path, StreamDigests::Which which);

} // namespace kes
