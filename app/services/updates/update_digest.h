#pragma once
// Digests of a package: computed while it downloads, piece by piece, so the finished file is not
// read again; a resumed download feeds the part already on disk first. The hashing runs on a
// worker thread of its own, beside the transfer rather than after it; at most a few pieces wait
// for it, so memory stays flat. Files are read in chunks, never held in memory whole.
#include <QByteArray>
#include <QString>
#include <memory>

namespace kes::update {

struct FileDigests {
    QString md5;    // lower-case hex; empty when the file cannot be read
    QString sha256; // lower-case hex when asked for; empty otherwise or on a read failure
};

class StreamDigests {
  public:
    explicit StreamDigests(bool withSha256);
    ~StreamDigests();
    StreamDigests(StreamDigests&&) noexcept;
    StreamDigests& operator=(StreamDigests&&) noexcept;

    void reset();
    void add(const char* data, qint64 size);
    // Feeds the whole file; false when it cannot be read (start over with reset()).
    bool addFile(const QString& path);
    qint64 count() const;
    // Everything fed so far; the object then starts over.
    FileDigests result();

  private:
    struct Worker;
    std::unique_ptr<Worker> worker_;
};

FileDigests fileDigests(const QString& path, bool withSha256);

} // namespace kes::update
